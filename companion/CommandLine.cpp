/*
 * Sorts an argument list into given options and operands in one pass from left to right. parse
 * treats each argument as an operand, a group of short options or a long option, and both option
 * paths use takeNext, which moves parse's own index past a value it consumes. Options are stored
 * under their long name however they were typed, so has and value need only that name. When
 * parsing fails, whatever was gathered before the error stays stored.
 */
#include "companion/CommandLine.h"

#include <algorithm>

namespace companion {

bool CommandLine::parse(std::span<const std::string> arguments, std::span<const Option> options, std::string& error,
                        bool stopAtOperand)
{
    // Results of an earlier parse are dropped, so one object can be used again.
    m_given.clear();
    m_operands.clear();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" are shorter than two characters and so count as
        // operands.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            m_operands.push_back(argument);
            // With stopAtOperand, "--verbose info -y" gives the option verbose and the operands
            // "info" and "-y".
            optionsEnded = optionsEnded || stopAtOperand;
            continue;
        }
        // The first "--" is dropped. A second one is caught by the operand test above and kept as
        // an operand.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        if (argument[1] != '-') {
            if (!parseShortOptions(arguments, i, options, error))
                return false;
            continue;
        }
        // "--out=3" or "--out 3".
        const std::string_view body = std::string_view(argument).substr(2);
        // Without '=', find returns npos and the name is the whole body. A name shorter than the
        // body therefore means that '=' was present, even in "--out=", which gives an empty value.
        const std::string_view name = body.substr(0, body.find('='));
        const auto found =
            std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.longName == name; });
        if (found == options.end()) {
            error = "unknown option '" + argument + "'";
            return false;
        }
        std::string value;
        if (name.size() < body.size()) {
            if (!found->takesValue) {
                error = "option '--" + std::string(found->longName) + "' takes no value";
                return false;
            }
            value = std::string(body.substr(name.size() + 1));
        } else if (found->takesValue && !takeNext(arguments, i, argument, value, error)) {
            return false;
        }
        m_given.emplace_back(std::string(found->longName), std::move(value));
    }
    return true;
}

bool CommandLine::takeNext(std::span<const std::string> arguments, std::size_t& i, const std::string& option,
                           std::string& value, std::string& error)
{
    // On success i rests on the value just taken, and the loop in parse then steps past it.
    if (i + 1 >= arguments.size()) {
        error = "option '" + option + "' needs a value";
        return false;
    }
    value = arguments[++i];
    return true;
}

// "-y", "-c 10", "-c10", and flags together with an option last: "-yc10".
bool CommandLine::parseShortOptions(std::span<const std::string> arguments, std::size_t& i,
                                    std::span<const Option> options, std::string& error)
{
    const std::string& argument = arguments[i];
    for (std::size_t at = 1; at < argument.size(); ++at) {
        const auto found = std::find_if(options.begin(), options.end(), [&](const Option& o) {
            // Options without a short name hold 0, which must not match a NUL character inside an
            // argument.
            return o.shortName != 0 && o.shortName == argument[at];
        });
        const std::string shown = std::string("-") + argument[at];
        if (found == options.end()) {
            error = "unknown option '" + shown + "'" + (argument.size() > 2 ? " in '" + argument + "'" : "");
            return false;
        }
        std::string value;
        // An option with a value ends the group. In "-yc10", y is stored as a flag, then c takes
        // the remaining "10"; in "-cy" the value is "y", not a second flag.
        if (found->takesValue) {
            if (at + 1 < argument.size())
                value = argument.substr(at + 1);
            else if (!takeNext(arguments, i, shown, value, error))
                return false;
            m_given.emplace_back(std::string(found->longName), std::move(value));
            return true;
        }
        m_given.emplace_back(std::string(found->longName), std::move(value));
    }
    return true;
}

bool CommandLine::has(std::string_view longName) const
{
    return std::any_of(m_given.begin(), m_given.end(), [&](const auto& given) { return given.first == longName; });
}

std::optional<std::string> CommandLine::value(std::string_view longName) const
{
    // Searching from the back makes the last occurrence win: "--out 3 --out=5" gives "5". A flag
    // that was given yields an empty string, while an absent option yields nullopt.
    const auto last =
        std::find_if(m_given.rbegin(), m_given.rend(), [&](const auto& given) { return given.first == longName; });
    if (last == m_given.rend())
        return std::nullopt;
    return last->second;
}

} // namespace companion
