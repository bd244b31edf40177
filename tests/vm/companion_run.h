#pragma once

// Running the terminal companions in the VM as a user runs them: their port
// numbers from their own listings, their exit status and output, and runs
// of several at once, each timed from its start to its end.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// A shell command started at once and waited for later, so that several
// run side by side; finish() gives its result and its wall time.
class TimedCommand {
public:
    TimedCommand(const std::string& command, const std::string& outputName)
        : m_output(tempPath(outputName)), m_start(std::chrono::steady_clock::now())
    {
        m_pid = fork();
        if (m_pid == 0) {
            const std::string line = "exec " + command + " < /dev/null > " + m_output + " 2>&1";
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TimedCommand() { finish(); }
    TimedCommand(const TimedCommand&) = delete;
    TimedCommand& operator=(const TimedCommand&) = delete;

    // Waits for the end (once) and returns the result.
    const CommandResult& finish()
    {
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_seconds = secondsSince(m_start);
            m_result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_result.output = readFile(m_output);
            m_pid = -1;
        }
        return m_result;
    }
    double wallSeconds()
    {
        finish();
        return m_seconds;
    }

private:
    std::string m_output;
    std::chrono::steady_clock::time_point m_start;
    pid_t m_pid = -1;
    CommandResult m_result;
    double m_seconds = 0;
};

} // namespace vmtest
