#pragma once

// The commands of ferrowick-cli, each with its own options and help.

#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "companion/CommandLine.h"
#include "companion/DiagnosticLines.h"
#include "companion/TerminalLine.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/cli/CompanionDumpView.h"

namespace ferrowick::cli {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;
constexpr int kTrouble = 2; // compare, as cmp: neither "same" nor "differ"

struct Terminal {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool interactive;
    // --backend given before the command, if any.
    std::optional<std::string> backend;
    // The MIDI classes' lines, which --verbose shows; none in tests.
    companion::DiagnosticLines* diagnostics = nullptr;
    // --verbose, given before or after the command: the diagnostic lines
    // and the procedures' steps show. Set while the command line is read.
    mutable bool verbose = false;

    void beVerbose() const
    {
        verbose = true;
        if (diagnostics != nullptr)
            diagnostics->show();
    }
};

// What the dialog holds while a command runs: the terminal's lines, the view
// and the document, shown empty as the window is at its start.
struct Window {
    // `confirm`: whether information boxes wait for Enter. `countPorts`:
    // whether the document learns how many ports there are (only commands
    // that use ports ask the MIDI system).
    Window(const Terminal& terminal, bool confirm, bool countPorts);

    companion::TerminalLine lines;
    CompanionDumpView view;
    DumpDocument document;
};

// "ferrowick-cli: TEXT" on the error stream; returns kFailure.
int fail(const Terminal& terminal, const std::string& text);
// "ferrowick-cli: note: TEXT": something the user may want to know.
void note(const Terminal& terminal, const std::string& text);
// "ferrowick-cli: TEXT" with a hint at the command's help; returns kUsageError.
int usageError(const Terminal& terminal, const std::string& command, const std::string& text);

// Reads a command's options and operands (named in `operandNames`, all
// required). Returns an exit status when the command is done already: its
// help was printed, or the command line is wrong (said on the error stream).
std::optional<int> readCommandLine(const Terminal& terminal, const char* command, const char* help,
                                   std::span<const std::string> arguments, std::span<const companion::Option> options,
                                   std::initializer_list<const char*> operandNames, companion::CommandLine& line);

// A usage error when the name of a file to write does not tell its format.
std::optional<int> refuseUnknownFormat(const Terminal& terminal, const char* command, const std::string& path);

// Opens a dump file into the window's document; "-" reads standard input.
bool openDump(const Terminal& terminal, Window& window, const std::string& path);

// The --backend option of the commands that use MIDI ports.
constexpr companion::Option kBackendOption{"backend", 0, true};
// Selects the backend named after the command or before it; false when the
// name is unknown (said on the error stream).
bool selectBackend(const Terminal& terminal, const char* command, const companion::CommandLine& line, int& status);

int portsCommand(std::span<const std::string> arguments, const Terminal& terminal);
int infoCommand(std::span<const std::string> arguments, const Terminal& terminal);
int convertCommand(std::span<const std::string> arguments, const Terminal& terminal);
int compareCommand(std::span<const std::string> arguments, const Terminal& terminal);
int receiveCommand(std::span<const std::string> arguments, const Terminal& terminal);
int sendCommand(std::span<const std::string> arguments, const Terminal& terminal);

} // namespace ferrowick::cli
