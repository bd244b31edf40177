// ferrowick-cli: Ferrowick's document and procedures in a terminal.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "companion/Console.h"
#include "companion/DiagnosticLines.h"
#include "companion/standard_output.h"
#include "files/ReplacingFile.h"

#include "ferrowick/cli/FerrowickCli.h"

namespace {

int runProgram(int argc, char** argv)
{
    files::guardSavesAgainstSignals(ferrowick::kFerrowickCli);
    std::vector<std::string> arguments = companion::commandLineArguments(argc, argv);
    companion::Utf8Console console;
    companion::standardStreamsCarryBytes();
    companion::DiagnosticLines diagnostics;
    // Declared outside the try block so that the handler below can still write through it; locals
    // of the try block are gone by then.
    std::ostream& errors = diagnostics.errors();
    try {
        const int status = ferrowick::runFerrowickCli(arguments, std::cin, std::cout, errors,
                                                      companion::standardOutputIsTerminal(), &diagnostics);
        // The exit code is what this call returns, not `status` itself. An exception thrown here
        // still reaches the handler below.
        return companion::finishStandardOutput(status, std::cout, errors, ferrowick::kFerrowickCli);
    } catch (const std::exception& failure) {
        // Only the standard library throws (memory, for one): say it plainly.
        errors << ferrowick::kFerrowickCli << ": " << failure.what() << std::endl;
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // runProgram has returned before endProgram is entered, so its console and diagnostics objects
    // are already destroyed, in reverse order of declaration.
    return companion::endProgram(runProgram(argc, argv));
}
