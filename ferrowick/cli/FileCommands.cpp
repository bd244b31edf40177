// ferrowick-cli info and convert: the document's file operations, no MIDI.

#include <array>
#include <ostream>

#include "ferrowick/SysexFile.h"
#include "ferrowick/cli/Commands.h"
#include "ferrowick/cli/DumpFiles.h"

namespace ferrowick::cli {

namespace {

constexpr const char* kInfoHelp =
    "Usage: ferrowick-cli info FILE\n"
    "\n"
    "Shows what Ferrowick's window shows for a dump file (.mid or .syx): the\n"
    "title, Trackname, Instrument, Dump Type, and a row per message with its\n"
    "number, its first bytes and its length. FILE '-' reads standard input; its\n"
    "content tells the format.\n"
    "\n"
    "A MIDI file that is cut off, or holds no readable message, is incomplete:\n"
    "info says how many messages could be read, shows them and exits 1. Such a\n"
    "file is not converted or sent; redo the dump, or use a complete copy.\n"
    "\n"
    "  -h, --help    this help\n"
    "\n"
    "Example:\n"
    "  ferrowick-cli info korvel-presets.mid\n";

constexpr const char* kConvertHelp =
    "Usage: ferrowick-cli convert IN OUT [--format mid|syx]\n"
    "\n"
    "Converts a dump between a MIDI file (.mid) and raw SysEx messages (.syx),\n"
    "either way; the extensions tell the formats. '-' for IN reads standard\n"
    "input (its content tells the format); '-' for OUT writes standard output\n"
    "in the format --format names, or else in that of IN's name. The MIDI file is written as\n"
    "Ferrowick's Save As writes it: messages that carry a MIDI channel are kept\n"
    "with channel 1, and 'send' puts the chosen one back. A .syx file holds no\n"
    "pauses: a MIDI file made from one waits 2 seconds before its first message\n"
    "and not at all between messages. Track name, instrument and pauses are not\n"
    "kept in a .syx file.\n"
    "OUT is replaced only by a complete file. An incomplete IN is refused.\n"
    "\n"
    "  -h, --help             this help\n"
    "  -f, --format=FORMAT    mid or syx: the format of OUT '-'\n"
    "\n"
    "Examples:\n"
    "  ferrowick-cli convert korvel-presets.syx korvel-presets.mid\n"
    "  ferrowick-cli convert korvel-presets.mid korvel-presets.syx\n"
    "  amidi -p hw:1 -r /dev/stdout -t 5 | ferrowick-cli convert - dump.mid\n"
    "  ferrowick-cli convert dump.mid - --format syx | amidi -p hw:1 -s /dev/stdin\n";

constexpr std::array kHelpOnly{companion::Option{"help", 'h', false}};

// What a .syx file cannot hold of the document.
bool losesSomethingAsSysex(const DumpDocument& document)
{
    for (std::size_t i = 1; i < document.m_events.size(); ++i) {
        if (document.m_events[i].offset() != 0)
            return true;
    }
    return !document.m_trackName.empty() || !document.m_instrument.empty() || !document.m_sequencerData.empty();
}

} // namespace

int infoCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    companion::CommandLine line;
    if (const auto done = readCommandLine(terminal, "info", kInfoHelp, arguments, kHelpOnly, {"FILE"}, line))
        return *done;

    Window window(terminal, false, false);
    auto& [output, view, document] = window;
    const bool read = openDump(terminal, window, line.operands()[0]);
    // An incomplete file still shows what could be read; the view has said why.
    if (read || !document.m_events.empty())
        view.printWindow();
    return read ? kSuccess : kFailure;
}

int convertCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    constexpr std::array kOptions{companion::Option{"help", 'h', false}, companion::Option{"format", 'f', true}};
    companion::CommandLine line;
    if (const auto done = readCommandLine(terminal, "convert", kConvertHelp, arguments, kOptions, {"IN", "OUT"}, line))
        return *done;
    const std::string& in = line.operands()[0];
    const std::string& out = line.operands()[1];
    const bool toStandardOutput = out == kStandardStream;
    std::optional<bool> asSysex;
    if (const auto format = line.value("format")) {
        if (*format != "mid" && *format != "syx")
            return usageError(terminal, "convert", "unknown format '" + *format + "' (use mid or syx)");
        asSysex = *format == "syx";
        if (!toStandardOutput && (isDumpFileName(out) && isSysexPath(out) != *asSysex))
            return usageError(terminal, "convert", "'" + out + "' is not a ." + *format + " file name");
    }
    if (toStandardOutput && !asSysex) {
        if (!isDumpFileName(in))
            return usageError(terminal, "convert", "give --format mid or --format syx for OUT '-'");
        asSysex = isSysexPath(in);
    }
    if (!toStandardOutput) {
        if (const auto refused = refuseUnknownFormat(terminal, "convert", out))
            return *refused;
        asSysex = isSysexPath(out);
    }

    Window window(terminal, false, false);
    auto& [output, view, document] = window;
    if (!openDump(terminal, window, in))
        return kFailure;
    if (document.m_events.empty())
        return fail(terminal, "'" + in + "' holds no messages to convert");
    if (*asSysex && losesSomethingAsSysex(document))
        note(terminal, "'" + out + "' keeps the messages only, without track name, instrument and pauses");
    if (toStandardOutput)
        return saveToStandardOutput(document, view, terminal.out, *asSysex) ? kSuccess : kFailure;
    if (!saveAnyDumpFile(document, view, out))
        return kFailure;
    output.print("Wrote " + std::to_string(document.m_events.size()) + " messages to '" + out + "'.");
    return kSuccess;
}

} // namespace ferrowick::cli
