// ferrowick-cli: Ferrowick's document and procedures in a terminal.

#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ferrowick/cli/FerrowickCli.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ferrowick::runFerrowickCli(arguments, std::cin, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
}
