// loopwarden-cli: Loopwarden's loopback test in a terminal.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "loopwarden/cli/LoopwardenCli.h"

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return loopwarden::runLoopwardenCli(arguments, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
    } catch (const std::exception& failure) {
        // Only the standard library throws (memory, for one): say it plainly.
        std::cerr << "loopwarden-cli: " << failure.what() << std::endl;
        return 1;
    }
}
