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
    "number, its first bytes and its length.\n"
    "\n"
    "  -h, --help    this help\n"
    "\n"
    "Example:\n"
    "  ferrowick-cli info korvel-presets.mid\n";

constexpr const char* kConvertHelp =
    "Usage: ferrowick-cli convert IN OUT\n"
    "\n"
    "Converts a dump between a MIDI file (.mid) and raw SysEx messages (.syx),\n"
    "either way; the extensions tell the formats. The MIDI file is written as\n"
    "Ferrowick's Save As writes it: messages that carry a MIDI channel are kept\n"
    "with channel 1, and 'send' puts the chosen one back. A .syx file holds no\n"
    "pauses: a MIDI file made from one waits 2 seconds before its first message\n"
    "and not at all between messages. Track name, instrument and pauses are not\n"
    "kept in a .syx file.\n"
    "OUT is replaced only by a complete file: after a failure, or Ctrl-C during\n"
    "the save, OUT is as it was and no temporary file is left. Through a symbolic\n"
    "link the file it points to is replaced; a link to no file is refused.\n"
    "\n"
    "  -h, --help    this help\n"
    "\n"
    "Examples:\n"
    "  ferrowick-cli convert korvel-presets.syx korvel-presets.mid\n"
    "  ferrowick-cli convert korvel-presets.mid korvel-presets.syx\n";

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
    if (!openAnyDumpFile(document, view, line.operands()[0]))
        return kFailure;  // the view has said why
    view.printWindow();
    return kSuccess;
}

int convertCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    companion::CommandLine line;
    if (const auto done = readCommandLine(terminal, "convert", kConvertHelp, arguments, kHelpOnly, {"IN", "OUT"}, line))
        return *done;
    const std::string& in = line.operands()[0];
    const std::string& out = line.operands()[1];
    if (const auto refused = refuseUnknownFormat(terminal, "convert", out))
        return *refused;

    Window window(terminal, false, false);
    auto& [output, view, document] = window;
    if (!openAnyDumpFile(document, view, in))
        return kFailure;
    if (document.m_events.empty())
        return fail(terminal, "'" + in + "' holds no messages to convert");
    if (isSysexPath(out) && losesSomethingAsSysex(document))
        note(terminal, "'" + out + "' keeps the messages only, without track name, instrument and pauses");
    if (!saveAnyDumpFile(document, view, out))
        return kFailure;
    output.print("Wrote " + std::to_string(document.m_events.size()) + " messages to '" + out + "'.");
    return kSuccess;
}

} // namespace ferrowick::cli
