// loopwarden-cli: Loopwarden's loopback test in a terminal.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "companion/DiagnosticLines.h"

#include "loopwarden/cli/LoopwardenCli.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    companion::DiagnosticLines diagnostics(arguments);
    std::ostream& errors = diagnostics.errors();
    try {
        return loopwarden::runLoopwardenCli(arguments, std::cout, errors, ::isatty(STDOUT_FILENO) == 1);
    } catch (const std::exception& failure) {
        // Only the standard library throws (memory, for one): say it plainly.
        errors << "loopwarden-cli: " << failure.what() << std::endl;
        return 1;
    }
}
