// ferrowick-cli: Ferrowick's document and procedures in a terminal.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "companion/DiagnosticLines.h"
#include "ferrowick/ReplacingFile.h"

#include "ferrowick/cli/FerrowickCli.h"

int main(int argc, char** argv)
{
    ferrowick::guardSavesAgainstSignals(ferrowick::kFerrowickCli);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    companion::DiagnosticLines diagnostics(arguments);
    std::ostream& errors = diagnostics.errors();
    try {
        return ferrowick::runFerrowickCli(arguments, std::cin, std::cout, errors, ::isatty(STDOUT_FILENO) == 1);
    } catch (const std::exception& failure) {
        // Only the standard library throws (memory, for one): say it plainly.
        errors << ferrowick::kFerrowickCli << ": " << failure.what() << std::endl;
        return 1;
    }
}
