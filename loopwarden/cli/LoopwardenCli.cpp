/*
 * Turns a command line into one loopback test and its outcome into an exit status. The arguments
 * are parsed first, then help and version are answered, the backend is selected, and the ports are
 * listed or looked up on it. The chosen ports become fixed settings in a terminal view, from which
 * the test reads them and to which it reports. The exit status is then taken from the verdict the
 * view recorded.
 */
#include "loopwarden/cli/LoopwardenCli.h"

#include <array>
#include <ostream>

#include "companion/CommandLine.h"
#include "companion/DiagnosticLines.h"
#include "companion/PortChoice.h"
#include "companion/program_info.h"
#include "companion/TerminalLine.h"
#include "companion/printable_text.h"
#include "loopwarden/LoopbackTest.h"
#include "loopwarden/dialog_layout.h"
#include "loopwarden/cli/TerminalTesterView.h"
#include "loopwarden/test_message.h"
#include "loopwarden/verdict.h"

namespace loopwarden {

namespace {

constexpr const char* kProgram = "loopwarden-cli";
// The help text promises these values to scripts. A backend that is not available counts as
// kFailed, not as a usage error, because the command line itself was right.
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// COMPANION_SYSTEM_BACKEND is joined in by literal concatenation, so it has to be a string
// literal.
constexpr const char* kHelp =
    "Usage: loopwarden-cli [OPTION]... --out PORT --in PORT\n"
    "\n"
    "Tests a MIDI interface before it is used to update a Brelkin instrument:\n"
    "one SysEx message of 131,078 bytes goes out of the output port, comes back\n"
    "over a cable from the interface's MIDI Out to its MIDI In, arrives at the\n"
    "input port and is compared byte for byte. A test takes about 45 seconds.\n"
    "A PORT is its number in the list, a part of its name that no other port's\n"
    "name holds (any case), or its ALSA client:port, as aconnect shows it.\n"
    "\n"
    "  -h, --help            this help\n"
    "      --version         the program's version\n"
    "  -l, --list            list the MIDI ports with their numbers and names\n"
    "  -o, --out=PORT        the output port (the interface's MIDI Out)\n"
    "  -i, --in=PORT         the input port (the interface's MIDI In)\n"
    "  -r, --random          send a random pattern instead of the counting one\n"
    "      --backend=NAME    " COMPANION_SYSTEM_BACKEND
    " (the default) or simulated: a cable inside the\n"
    "                        program from output 0 to input 0, for trying it out\n"
    "      --verbose         also show the MIDI classes' diagnostic lines\n"
    "\n"
    "The verdict says what came back. 'came back without its start (F0)': the\n"
    "interface lost or changed the first byte, so the rest arrived as bytes\n"
    "outside any message; 'came back incomplete': the message was cut off or\n"
    "lost its closing F7. Either way do not update through this interface: check\n"
    "the cable and the ports, then test again.\n"
    "\n"
    "Exit status: 0 when the interface passed, 1 when it failed or there is no\n"
    "MIDI system to test with, 2 for a mistake on the command line.\n"
    "\n"
    "Examples:\n"
    "  loopwarden-cli --list\n"
    "  loopwarden-cli --out UM-ONE --in UM-ONE\n"
    "  loopwarden-cli --backend simulated --out 0 --in 0\n";

// The last member tells whether the option takes a value, as out, in and backend do; a 0 in the
// middle means there is no short letter. The long names are repeated in the has() and value()
// calls below and in kHelp, so a renamed option must change in all three places.
constexpr std::array kOptions{
    companion::Option{"help", 'h', false},
    companion::Option{"list", 'l', false},
    companion::Option{"out", 'o', true},
    companion::Option{"in", 'i', true},
    companion::Option{"random", 'r', false},
    companion::Option{"backend", 0, true},
    companion::kVerboseOption,
    companion::Option{"version", 0, false},
};

int usageError(std::ostream& err, const std::string& text)
{
    // The text can quote an argument just as it was typed, so it goes through printableText before
    // it reaches the terminal.
    err << kProgram << ": " << companion::printableText(text, companion::LineFeeds::Kept) << "\n"
        << "Try '" << kProgram << " --help' for more information.\n";
    return kUsageError;
}

} // namespace

int runLoopwardenCli(std::span<const std::string> arguments, std::ostream& out, std::ostream& err, bool interactive,
                     companion::DiagnosticLines* diagnostics)
{
    companion::CommandLine line;
    std::string error;
    if (!line.parse(arguments, kOptions, error))
        return usageError(err, error);
    // Answered before operands, backend and ports are checked, so "--help extra" still prints the
    // help and returns 0. Help wins over version when both are given.
    if (line.has("help")) {
        out << kHelp;
        return kPassed;
    }
    if (line.has("version")) {
        out << companion::versionText(kProgram, "Loopwarden", kVersionString);
        return kPassed;
    }
    // Without a diagnostics object the option is accepted and has no effect.
    if (line.has("verbose") && diagnostics != nullptr)
        diagnostics->show();
    if (!line.operands().empty())
        return usageError(err, "unexpected argument '" + line.operands().front() + "'");
    // Must come before the listing and the port lookups, which would otherwise not refer to the
    // ports of the backend the user asked for.
    switch (companion::selectBackend(line.value("backend"), kProgram, error)) {
    case companion::BackendChoice::Selected: break;
    case companion::BackendChoice::UnknownName: return usageError(err, error);
    case companion::BackendChoice::NotAvailable: err << kProgram << ": " << error << "\n"; return kFailed;
    }
    if (line.has("list")) {
        companion::printPorts(out);
        return kPassed;
    }

    const std::string listCommand = std::string(kProgram) + " --list";
    std::uint16_t output = 0;
    std::uint16_t input = 0;
    // The output port is resolved first and || stops at the first failure, so with two bad ports
    // the error names only the output one.
    if (!companion::parsePortOption(line.value("out"), "out", companion::PortDirection::Output, listCommand, output,
                                    error) ||
        !companion::parsePortOption(line.value("in"), "in", companion::PortDirection::Input, listCommand, input, error))
        return usageError(err, error);
    const TestSettings settings{output, input, companion::portName(companion::PortDirection::Output, output),
                                companion::portName(companion::PortDirection::Input, input), line.has("random")};

    companion::TerminalLine terminal(out, interactive);
    terminal.print("Testing from output port " + std::to_string(settings.outputPort) + " \"" + settings.outputPortName +
                   "\" to input port " + std::to_string(settings.inputPort) + " \"" + settings.inputPortName +
                   "\" with " + groupedNumber(kTestMessageLength) + " bytes (" +
                   (settings.randomPattern ? "random" : "counting") + " pattern).");
    TerminalTesterView view(terminal, settings);
    LoopbackTest test(view);
    // Runs on this thread and returns after the verdict has been handed to the view. Its result
    // can be ignored: false means that a test is already running, which a test object made one
    // line earlier rules out.
    test.run();

    const std::vector<Verdict> verdicts = view.verdicts();
    // No verdict at all counts as failed, so 0 is returned only for a recorded pass.
    return !verdicts.empty() && verdicts.back().passed ? kPassed : kFailed;
}

} // namespace loopwarden
