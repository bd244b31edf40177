// The POSIX half of Console.h.
#include "companion/Console.h"

#include <unistd.h>

namespace companion {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

// POSIX terminals take the bytes as they are.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

// POSIX streams have no text mode.
void standardStreamsCarryBytes() {}

bool standardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

const char* terminalInputName()
{
    return "/dev/tty";
}

std::string lineEraser(const std::string&)
{
    // Back to the start of the line, then erase to its end.
    return "\r\033[K";
}

int endProgram(int status)
{
    return status;
}

} // namespace companion
