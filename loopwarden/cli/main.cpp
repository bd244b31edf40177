// loopwarden-cli: Loopwarden's loopback test in a terminal.

#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "loopwarden/cli/LoopwardenCli.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return loopwarden::runLoopwardenCli(arguments, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
}
