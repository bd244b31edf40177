#include "companion/CommandLine.h"

#include <algorithm>

namespace companion {

bool CommandLine::parse(std::span<const std::string> arguments, std::span<const Option> options, std::string& error,
                        bool stopAtOperand)
{
    m_given.clear();
    m_operands.clear();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            m_operands.push_back(argument);
            optionsEnded = optionsEnded || stopAtOperand;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        const Option* option = nullptr;
        std::optional<std::string> attached; // the value in "--out=3"
        if (argument[1] == '-') {
            const std::string_view body = std::string_view(argument).substr(2);
            const std::string_view name = body.substr(0, body.find('='));
            if (name.size() < body.size())
                attached = std::string(body.substr(name.size() + 1));
            const auto found =
                std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.longName == name; });
            option = found != options.end() ? &*found : nullptr;
        } else if (argument.size() == 2) {
            const auto found = std::find_if(options.begin(), options.end(), [&](const Option& o) {
                return o.shortName != 0 && o.shortName == argument[1];
            });
            option = found != options.end() ? &*found : nullptr;
        }
        if (option == nullptr) {
            error = "unknown option '" + argument + "'";
            return false;
        }

        std::string value;
        if (option->takesValue) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                error = "option '" + argument + "' needs a value";
                return false;
            }
        } else if (attached) {
            error = "option '--" + std::string(option->longName) + "' takes no value";
            return false;
        }
        m_given.emplace_back(std::string(option->longName), std::move(value));
    }
    return true;
}

bool CommandLine::has(std::string_view longName) const
{
    return std::any_of(m_given.begin(), m_given.end(), [&](const auto& given) { return given.first == longName; });
}

std::optional<std::string> CommandLine::value(std::string_view longName) const
{
    const auto last =
        std::find_if(m_given.rbegin(), m_given.rend(), [&](const auto& given) { return given.first == longName; });
    if (last == m_given.rend())
        return std::nullopt;
    return last->second;
}

} // namespace companion
