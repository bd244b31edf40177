#pragma once

// Command-line options of the terminal companions, in the usual GNU forms:
// "--out 3", "--out=3", "-o FILE", "-oFILE", flags such as "--yes" or "-y",
// short flags together ("-yc10" is "-y -c 10"), and operands anywhere among
// them; "--" ends the options.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

struct Option {
    std::string_view longName; // without the dashes: "out"
    char shortName = 0;        // 0 when there is none
    bool takesValue = false;
};

// --verbose: every command of both companions takes it, before or after
// the command, to show what the program does step by step.
inline constexpr Option kVerboseOption{"verbose", 0, false};

class CommandLine {
public:
    // False with a one-line reason for the user (an unknown option, a
    // missing value). A repeated option keeps its last value. With
    // `stopAtOperand` the options end at the first operand: it and all that
    // follow are operands (a program's options before its command).
    bool parse(std::span<const std::string> arguments, std::span<const Option> options, std::string& error,
               bool stopAtOperand = false);

    bool has(std::string_view longName) const;
    std::optional<std::string> value(std::string_view longName) const;
    const std::vector<std::string>& operands() const { return m_operands; }

private:
    bool parseShortOptions(std::span<const std::string> arguments, std::size_t& i, std::span<const Option> options,
                           std::string& error);
    static bool takeNext(std::span<const std::string> arguments, std::size_t& i, const std::string& option,
                         std::string& value, std::string& error);

    std::vector<std::pair<std::string, std::string>> m_given; // long name, value
    std::vector<std::string> m_operands;
};

} // namespace companion
