// loopwarden-cli: Loopwarden's loopback test in a terminal.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "companion/Console.h"
#include "companion/DiagnosticLines.h"
#include "companion/standard_output.h"

#include "loopwarden/cli/LoopwardenCli.h"

namespace {

int runProgram(int argc, char** argv)
{
    std::vector<std::string> arguments = companion::commandLineArguments(argc, argv);
    companion::Utf8Console console;
    companion::standardStreamsCarryBytes();
    companion::DiagnosticLines diagnostics;
    // This stream belongs to diagnostics, which is declared outside the try so that the catch
    // block can still write to it.
    std::ostream& errors = diagnostics.errors();
    try {
        const int status = loopwarden::runLoopwardenCli(arguments, std::cout, errors,
                                                        companion::standardOutputIsTerminal(), &diagnostics);
        // Kept inside the try, so that an exception thrown while the output is being finished is
        // reported like one from the run.
        return companion::finishStandardOutput(status, std::cout, errors, "loopwarden-cli");
    } catch (const std::exception& failure) {
        // Only the standard library throws (memory, for one): say it plainly.
        errors << "loopwarden-cli: " << failure.what() << std::endl;
        // The same status as for a failed interface; the message tells the two apart.
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // runProgram has returned by now, so its console and diagnostics objects are already
    // destroyed.
    return companion::endProgram(runProgram(argc, argv));
}
