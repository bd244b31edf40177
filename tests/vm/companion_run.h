#pragma once

// Running the terminal companions in the VM as a user runs them: their port
// numbers from their own listings, their exit status and output.

#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "vm_helpers.h"

namespace vmtest {

// The number that a port listing of the companions ("ferrowick-cli ports",
// "loopwarden-cli --list") gives the first port of `section` ("Input" or
// "Output") whose name contains `name`.
inline std::optional<std::string> listedPort(const std::string& listing, const std::string& section,
                                             const std::string& name)
{
    std::istringstream lines(listing);
    bool inSection = false;
    const std::regex row(R"(^  (\d+)  (.*)$)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(section + " ports", 0) == 0)
            inSection = true;
        else if (!line.empty() && line[0] != ' ')
            inSection = false;
        else if (inSection && std::regex_match(line, match, row) && match[2].str().find(name) != std::string::npos)
            return match[1].str();
    }
    return std::nullopt;
}

// A shell command's exit status and what it wrote to both streams.
struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult run(const std::string& command)
{
    const std::string text = runCommand(command + " 2>&1; echo \"exit status $?\"");
    CommandResult result;
    const std::size_t last = text.rfind("exit status ");
    if (last != std::string::npos) {
        result.status = std::stoi(text.substr(last + 12));
        result.output = text.substr(0, last);
    }
    return result;
}

// Waits until `ferrowick-cli receive`, its output going to temporary file
// `outputName`, asks for the dump: it does so once its input runs.
inline bool waitForReceiveToStart(const std::string& outputName)
{
    return waitUntil(
        [&] { return readFile(tempPath(outputName)).find("start the dump on the instrument") != std::string::npos; });
}

} // namespace vmtest
