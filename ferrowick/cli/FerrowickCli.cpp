/*
 * Turns a command line into one run of a command and an exit status. runFerrowickCli parses what
 * stands before the command, keeps the backend and verbosity in a Terminal, and hands that with
 * the remaining arguments to the matching entry of kCommands. A command starts with
 * readCommandLine, then selects the backend if it uses MIDI, and builds a Window after that,
 * because the Window may count the backend's ports. Helpers that return an optional status mean
 * "stop with this status" when it holds a value. Errors and notes go to the error stream, which
 * leaves standard output free to carry a dump.
 */
#include "ferrowick/cli/FerrowickCli.h"

#include <array>
#include <ostream>

#include "companion/PortChoice.h"
#include "companion/program_info.h"
#include "companion/printable_text.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/cli/Commands.h"
#include "ferrowick/window_texts.h"
#include "ferrowick/DumpFiles.h"
#include "ports/port_lists.h"

namespace ferrowick {

namespace {

// COMPANION_SYSTEM_BACKEND has to be a macro for a string literal, since it is joined to its
// neighbours at compile time. The list of commands here is separate from kCommands, so a new
// command needs an entry in both.
constexpr const char* kHelp =
    "Usage: ferrowick-cli [--backend=NAME] COMMAND [OPTION]... [ARGUMENT]...\n"
    "\n"
    "Backs up and restores Brelkin instruments over MIDI: records the SysEx dumps\n"
    "an instrument sends (presets, operating system, soundbanks), tells what they\n"
    "are, keeps them as MIDI files (.mid) or raw SysEx files (.syx), and plays\n"
    "them back to the instrument.\n"
    "\n"
    "Commands:\n"
    "  ports      list the MIDI ports that --in and --out take\n"
    "  info       show what a dump file holds\n"
    "  receive    record the dump an instrument sends and save it\n"
    "  send       play a dump file to an instrument\n"
    "  convert    convert a dump file between .syx and .mid\n"
    "  compare    tell whether two dump files hold the same messages\n"
    "\n"
    "  -h, --help            this help; 'ferrowick-cli COMMAND --help' for a command\n"
    "      --version         the program's version\n"
    "      --backend=NAME    " COMPANION_SYSTEM_BACKEND
    " (the default) or simulated: a Korvel inside the\n"
    "                        program, for trying it out; it sends a sample dump\n"
    "                        2 s after receive starts and checks what send sends\n"
    "      --verbose         also show each step and the MIDI classes' diagnostic\n"
    "                        lines (before or after the command)\n"
    "\n"
    "A file name '-' stands for standard input or output. A MIDI file that is cut\n"
    "off is incomplete: info says how many messages could be read and exits 1,\n"
    "convert and send refuse it; redo the dump or use a complete copy.\n"
    "\n"
    "Exit status: 0 on success, 1 when the command failed, 2 for a mistake on the\n"
    "command line.\n"
    "\n"
    "Examples:\n"
    "  ferrowick-cli ports\n"
    "  ferrowick-cli receive --in UM-ONE -o korvel-presets.mid\n"
    "  ferrowick-cli send korvel-presets.mid --out UM-ONE --channel 10\n";

struct Command {
    const char* name;
    int (*run)(std::span<const std::string>, const cli::Terminal&);
};

// Searched from the front by runFerrowickCli. The functions share one signature, so a command gets
// its arguments without its own name and returns the exit status of the program.
constexpr std::array kCommands{
    Command{"ports", cli::portsCommand},     Command{"info", cli::infoCommand},
    Command{"receive", cli::receiveCommand}, Command{"send", cli::sendCommand},
    Command{"convert", cli::convertCommand}, Command{"compare", cli::compareCommand},
};

} // namespace

namespace cli {

// The view keeps a reference to `lines` and the document is built on the view, so the members must
// stay declared in the order lines, view, document. The commands' structured bindings rely on the
// same order.
Window::Window(const Terminal& terminal, bool confirm, bool countPorts)
    : lines(terminal.out, terminal.interactive),
      view(lines, terminal.out, terminal.err, terminal.in, confirm, terminal.verbose), document(view)
{
    // Counting asks the selected backend, so a command that passes true must have chosen it
    // before. The file commands pass false and leave MIDI alone.
    if (countPorts) {
        document.setPortCounts(inputPortCount(), outputPortCount());
    }
    document.updateView(DocumentState::Empty);
}

// Returns the failure status so that a caller can report and leave in one statement.
// compareCommand cannot use it for an unreadable file, because there 1 means "they differ".
int fail(const Terminal& terminal, const std::string& text)
{
    terminal.err << kFerrowickCli << ": " << companion::printableText(text, companion::LineFeeds::Kept) << std::endl;
    return kFailure;
}

void note(const Terminal& terminal, const std::string& text)
{
    // On the error stream, so that a note does not get into a dump written to standard output. It
    // leaves the exit status alone.
    terminal.err << kFerrowickCli << ": note: " << companion::printableText(text, companion::LineFeeds::Kept)
                 << std::endl;
}

int usageError(const Terminal& terminal, const std::string& command, const std::string& text)
{
    // An empty `command` stands for a mistake before any command was known: the hint is then
    // 'ferrowick-cli --help', and with "send" it is 'ferrowick-cli send --help'.
    terminal.err << kFerrowickCli << ": " << companion::printableText(text, companion::LineFeeds::Kept) << "\n"
                 << "Try '" << kFerrowickCli << (command.empty() ? "" : " " + command)
                 << " --help' for more information." << std::endl;
    return kUsageError;
}

std::optional<int> readCommandLine(const Terminal& terminal, const char* command, const char* help,
                                   std::span<const std::string> arguments, std::span<const companion::Option> options,
                                   std::initializer_list<const char*> operandNames, companion::CommandLine& line)
{
    // Every command takes --verbose through this copy, so the option tables of the commands leave
    // it out.
    std::vector<companion::Option> withVerbose(options.begin(), options.end());
    withVerbose.push_back(companion::kVerboseOption);
    std::string error;
    if (!line.parse(arguments, withVerbose, error))
        return usageError(terminal, command, error);
    if (line.has("verbose"))
        terminal.beVerbose();
    // Checked before the operands are counted, so that 'send --help' works without a FILE. A parse
    // error still comes first.
    if (line.has("help")) {
        terminal.out << help;
        return kSuccess;
    }
    const std::vector<std::string>& operands = line.operands();
    // The number of operands given is also the index of the first missing name: 'convert a.mid'
    // has one, and operandNames[1] gives "missing OUT".
    if (operands.size() < operandNames.size())
        return usageError(terminal, command, std::string("missing ") + operandNames.begin()[operands.size()]);
    // The same trick the other way round: with two names expected and three operands given,
    // operands[2] is the one reported.
    if (operands.size() > operandNames.size())
        return usageError(terminal, command, "unexpected argument '" + operands[operandNames.size()] + "'");
    return std::nullopt;
}

std::optional<int> refuseUnknownFormat(const Terminal& terminal, const char* command, const std::string& path)
{
    if (isDumpFileName(path))
        return std::nullopt;
    return usageError(terminal, command,
                      "cannot tell the format of '" + path + "' from its name: end it in .mid or .syx");
}

bool openDump(const Terminal& terminal, Window& window, const std::string& path)
{
    // Standard input has no path, so the name left by an earlier file is cleared; otherwise
    // messages about this input could carry it.
    window.view.nameFileAsGiven(path == kStandardStream ? std::string() : path);
    if (path == kStandardStream)
        return openStandardInput(window.document, window.view, terminal.in);
    return openAnyDumpFile(window.document, window.view, path);
}

bool selectBackend(const Terminal& terminal, const char* command, const companion::CommandLine& line, int& status)
{
    std::string error;
    // A --backend after the command wins over one before it. With neither, `name` stays empty,
    // which is unequal to "simulated", and the empty choice goes on to companion::selectBackend.
    const std::optional<std::string> name = line.value("backend") ? line.value("backend") : terminal.backend;
    if (name == "simulated") {
        installSimulatedKorvel();
        return true;
    }
    // `status` is written when the result is false and left alone on success. An unknown name is a
    // mistake on the command line (2), an unavailable backend a failure (1).
    switch (companion::selectBackend(name, kFerrowickCli, error)) {
    case companion::BackendChoice::Selected: return true;
    case companion::BackendChoice::UnknownName: status = usageError(terminal, command, error); break;
    case companion::BackendChoice::NotAvailable: status = fail(terminal, error); break;
    }
    return false;
}

} // namespace cli

int runFerrowickCli(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
                    bool interactive, companion::DiagnosticLines* diagnostics)
{
    cli::Terminal terminal{in, out, err, interactive, std::nullopt, diagnostics};
    constexpr std::array kOptions{companion::Option{"help", 'h', false}, companion::Option{"version", 0, false},
                                  cli::kBackendOption, companion::kVerboseOption};
    companion::CommandLine line;
    std::string error;
    // What follows the command's name must reach the operands unparsed, options included, because
    // the command reads it with its own table.
    if (!line.parse(arguments, kOptions, error, true))
        return cli::usageError(terminal, "", error);
    if (line.has("help")) {
        out << kHelp;
        return cli::kSuccess;
    }
    if (line.has("version")) {
        out << companion::versionText(kFerrowickCli, "Ferrowick", kVersionString);
        return cli::kSuccess;
    }
    if (line.operands().empty())
        return cli::usageError(terminal, "", "missing COMMAND");
    // Stored before the command runs, since selectBackend falls back to it.
    terminal.backend = line.value("backend");
    if (line.has("verbose"))
        terminal.beVerbose();

    const std::string& name = line.operands().front();
    for (const Command& command : kCommands) {
        if (name == command.name)
            return command.run(std::span(line.operands()).subspan(1), terminal);
    }
    return cli::usageError(terminal, "", "unknown command '" + name + "'");
}

} // namespace ferrowick
