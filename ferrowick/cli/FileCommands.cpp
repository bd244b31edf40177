// ferrowick-cli info, convert and compare: the document's file operations, no MIDI.

#include <array>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <ostream>

#include "companion/printable_text.h"
#include "ferrowick/ByteRows.h"
#include "ferrowick/DumpComparison.h"
#include "ferrowick/count_texts.h"
#include "smf/SysexFile.h"
#include "ferrowick/cli/Commands.h"
#include "ferrowick/DumpFiles.h"

namespace ferrowick::cli {

namespace {

// The exit statuses promised here are kept by `status` in infoCommand: 1 for an incomplete file
// even though its messages are shown.
constexpr const char* kInfoHelp =
    "Usage: ferrowick-cli info FILE [--bytes N]\n"
    "\n"
    "Shows what Ferrowick's window shows for a dump file (.mid or .syx): the\n"
    "title, Trackname, Instrument, Dump Type, and a row per message with its\n"
    "number, its first bytes and its length. With --bytes N, shows the bytes of\n"
    "message N instead, as the window's byte view does: 16 to a row, with the\n"
    "offset, the bytes in hexadecimal and the printable ones as characters.\n"
    "FILE '-' reads standard input; its content tells the format.\n"
    "\n"
    "A MIDI file that is cut off, or holds no readable message, is incomplete:\n"
    "info says how many messages could be read, shows them and exits 1. Such a\n"
    "file is not converted or sent; redo the dump, or use a complete copy.\n"
    "\n"
    "  -h, --help       this help\n"
    "  -b, --bytes=N    the bytes of message N (numbered from 0, as in the list)\n"
    "\n"
    "Exit status: 0 when the file was read whole, 1 when it cannot be read, is\n"
    "incomplete or has no message N, 2 for a mistake on the command line.\n"
    "\n"
    "Examples:\n"
    "  ferrowick-cli info korvel-presets.mid\n"
    "  ferrowick-cli info korvel-presets.mid --bytes 0\n";

constexpr const char* kCompareHelp =
    "Usage: ferrowick-cli compare A B\n"
    "\n"
    "Tells whether the dump files A and B (.mid or .syx, in any mix) hold the same\n"
    "messages, byte for byte, and where they differ, the first message and byte\n"
    "that differ (both numbered from 0). Pauses, track name and instrument are\n"
    "not compared. A MIDI file keeps channel 1 in the messages that carry a MIDI\n"
    "channel, so compare it with a .syx file that 'convert' made from it.\n"
    "\n"
    "  -h, --help    this help\n"
    "\n"
    "Exit status, as cmp's: 0 when they hold the same messages, 1 when they\n"
    "differ, 2 for trouble: a file cannot be read, or a mistake on the command\n"
    "line.\n"
    "\n"
    "Example:\n"
    "  ferrowick-cli compare korvel-presets.mid backup.syx\n";

// What a save does to a symbolic link OUT: POSIX renames over the file it
// points to; Windows moves the new file over the link itself.
#ifdef _WIN32
#define CONVERT_LINK_RULE                                                                                              \
    "A symbolic\n"                                                                                                     \
    "link is itself replaced by the new file; what it pointed to stays as it was.\n"
#else
// A macro and not a constant, because the text is joined to the string literals of kConvertHelp at
// compile time.
#define CONVERT_LINK_RULE                                                                                              \
    "Through a symbolic\n"                                                                                             \
    "link the file it points to is replaced; a link to no file is refused.\n"
#endif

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
    "kept in a .syx file, nor events that are no SysEx (the channel messages a\n"
    "recording may begin with): a note says how many were left out. A file that\n"
    "holds no SysEx message at all is refused.\n"
    "OUT is replaced only by a complete file: after a failure, or Ctrl-C during\n"
    "the save, OUT is as it was and no temporary file is left. " CONVERT_LINK_RULE
    "An incomplete IN is refused.\n"
    "\n"
    "  -h, --help             this help\n"
    "  -f, --format=FORMAT    mid or syx: the format of OUT '-'\n"
    "\n"
    "Examples:\n"
    "  ferrowick-cli convert korvel-presets.syx korvel-presets.mid\n"
    "  ferrowick-cli convert korvel-presets.mid korvel-presets.syx\n"
    "  amidi -p hw:1 -r /dev/stdout -t 5 | ferrowick-cli convert - dump.mid\n"
    "  ferrowick-cli convert dump.mid - --format syx | amidi -p hw:1 -s /dev/stdin\n";

// For a command without options of its own; readCommandLine adds --verbose.
constexpr std::array kHelpOnly{companion::Option{"help", 'h', false}};

// What a .syx file cannot hold of the document.
bool losesSomethingAsSysex(const DumpDocument& document)
{
    // Starts at the second event: the pause before the first message is not counted as a loss.
    // Offsets 5, 0, 0 lose nothing, while 5, 0, 3 do. With no events or one, the loop does not
    // run.
    const EventList& events = document.events();
    for (std::size_t i = 1; i < events.size(); ++i) {
        if (events[i].offset() != 0)
            return true;
    }
    return !document.trackName().empty() || !document.instrument().empty() || !document.sequencerData().empty();
}

// A .syx file holds SysEx messages only. The events that are no SysEx at
// all (the channel messages that a recording of a transmission begins with)
// are taken out of the document; answers how many. An event that begins as
// SysEx but is not a whole one stays, so that the save refuses it by name
// instead of dropping part of the dump.
std::size_t leaveOutAllButSysex(DumpDocument& document)
{
    // The test for an empty event comes first, because event[0] must not be read without a byte.
    // An empty event therefore counts as no SysEx and is left out.
    const auto isOther = [](const midi::event& event) {
        return event.empty() || event[0] != 0xF0;
    }; // not even the start of a SysEx
    const EventList& events = document.events();
    const auto others = static_cast<std::size_t>(std::count_if(events.begin(), events.end(), isOther));
    // A document that holds nothing but SysEx is left untouched.
    if (others == 0)
        return 0;
    EventList sysex;
    sysex.reserve(events.size() - others);
    // Copies in the old order into a separate list: `events` refers to the document's own list,
    // which must stay whole until the copy is done. Of 5 events with 2 others, 3 are copied, as
    // reserved.
    std::copy_if(events.begin(), events.end(), std::back_inserter(sysex),
                 [&](const midi::event& event) { return !isOther(event); });
    document.replaceEvents(std::move(sysex));
    return others;
}

} // namespace

int infoCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    constexpr std::array kOptions{companion::Option{"help", 'h', false}, companion::Option{"bytes", 'b', true}};
    companion::CommandLine line;
    if (const auto done = readCommandLine(terminal, "info", kInfoHelp, arguments, kOptions, {"FILE"}, line))
        return *done;
    std::size_t message = 0;
    const std::optional<std::string> number = line.value("bytes");
    if (number) {
        // The whole text must be a number. "12x" stops before its end, "-1" fails because the type
        // is unsigned, and a number too large for size_t gives an error instead of wrapping round.
        // This is settled before the file is opened, so a typing mistake costs no reading.
        const auto [end, failure] = std::from_chars(number->data(), number->data() + number->size(), message);
        if (number->empty() || failure != std::errc() || end != number->data() + number->size())
            return usageError(terminal, "info", "bad message number '" + *number + "'");
    }

    // No question is asked and no ports are counted, so the command works without a MIDI system.
    Window window(terminal, false, false);
    auto& [output, view, document] = window;
    const std::string& path = line.operands()[0];
    const bool read = openDump(terminal, window, path);
    // An incomplete file still shows what could be read; the view has said why.
    if (!read && document.events().empty())
        return kFailure;
    // Remembered here because both ways of showing the file end with it: an incomplete file exits
    // with 1 however much of it was printed.
    const int status = read ? kSuccess : kFailure;
    if (!number) {
        view.printWindow();
        return status;
    }
    // The count is of messages that could be read, so in an incomplete file a later number is
    // refused. With 3 messages, 0 to 2 are accepted and 3 is not. A count of 0 gets its own text,
    // as count - 1 would wrap round to a huge number.
    const std::size_t count = document.events().size();
    if (message >= count)
        return fail(terminal, "'" + path + "' has no message " + *number + ": " +
                                  (count == 0 ? std::string("it holds no messages")
                                              : "its messages are 0 to " + std::to_string(count - 1)));
    terminal.out << byteRows(document.events()[message]);
    return status;
}

int compareCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    companion::CommandLine line;
    if (const auto done = readCommandLine(terminal, "compare", kCompareHelp, arguments, kHelpOnly, {"A", "B"}, line))
        return *done;
    const std::string& pathA = line.operands()[0];
    const std::string& pathB = line.operands()[1];
    // Two windows, since a window holds one document. Both must live to the end of the function:
    // `a` and `b` below refer to the events inside them.
    Window windowA(terminal, false, false);
    Window windowB(terminal, false, false);
    // As cmp: 1 means "they differ", so a file that cannot be read is trouble.
    if (!openDump(terminal, windowA, pathA) || !openDump(terminal, windowB, pathB))
        return kTrouble; // the view has said why
    const EventList& a = windowA.document.events();
    const EventList& b = windowB.document.events();
    // An empty result means that the lists are the same. Otherwise it holds the first difference,
    // which describeDifference turns into words with the help of both lists.
    const auto difference = firstDifference(a, b);
    const std::string both = "'" + pathA + "' and '" + pathB + "'";
    if (!difference) {
        // These lines go straight to the stream, so the file names pass through printableText
        // here, as fail and note do for their own texts. The size of `a` is enough, since `b`
        // holds the same bytes.
        terminal.out << companion::printableText(both + " hold the same messages (" + messagesAndBytes(a) + ").")
                     << "\n";
        return kSuccess;
    }
    terminal.out << companion::printableText(
                        both +
                        " differ: " + describeDifference(*difference, a, b, "'" + pathA + "'", "'" + pathB + "'") + ".")
                 << "\n";
    // Differing files are a result and not an error, so the text above went to standard output;
    // the status follows cmp.
    return kFailure;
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
    // Stays empty until one of three sources settles it: --format, the name of IN, or the name of
    // OUT. When the file is opened below it holds a value on every path, and the later *asSysex
    // depends on that.
    std::optional<bool> asSysex;
    if (const auto format = line.value("format")) {
        if (*format != "mid" && *format != "syx")
            return usageError(terminal, "convert", "unknown format '" + *format + "' (use mid or syx)");
        asSysex = *format == "syx";
        // A format may be given for a named OUT if it agrees with the extension: 'b.mid --format
        // syx' is refused here. An OUT with no known extension, such as 'b.txt', passes this test
        // and is refused by refuseUnknownFormat below.
        if (!toStandardOutput && (isDumpFileName(out) && smf::isSysexPath(out) != *asSysex))
            return usageError(terminal, "convert", "'" + out + "' is not a ." + *format + " file name");
    }
    // 'convert a.syx -' takes syx from IN. 'convert - -' has no name to go by, and the content of
    // standard input is not consulted for this, so it needs --format.
    if (toStandardOutput && !asSysex) {
        if (!isDumpFileName(in))
            return usageError(terminal, "convert", "give --format mid or --format syx for OUT '-'");
        asSysex = smf::isSysexPath(in);
    }
    if (!toStandardOutput) {
        if (const auto refused = refuseUnknownFormat(terminal, "convert", out))
            return *refused;
        // For a named OUT the extension decides; after the check above this cannot contradict
        // --format.
        asSysex = smf::isSysexPath(out);
    }

    Window window(terminal, false, false);
    auto& [output, view, document] = window;
    // Stricter than info: a failed read ends the command even if some messages were read, so an
    // incomplete dump is not turned into a file that looks complete.
    if (!openDump(terminal, window, in))
        return kFailure;
    // Must come before the SysEx filter, so that an empty file and a file without any SysEx get
    // different texts.
    if (document.events().empty())
        return fail(terminal, "'" + in + "' holds no messages to convert");
    // Asked before leaveOutAllButSysex takes events away. If a recording begins with a channel
    // message, the pause before the first SysEx message counts here; after the filter that message
    // would be the first, and its pause would be passed over.
    if (*asSysex && losesSomethingAsSysex(document))
        note(terminal, "'" + out + "' keeps the messages only, without track name, instrument and pauses");
    if (*asSysex) {
        const std::size_t others = leaveOutAllButSysex(document);
        // The document had events before the filter, so an empty one now means that none began as
        // SysEx. Nothing has been written yet, and an existing OUT stays as it was.
        if (document.events().empty())
            return fail(terminal, "'" + in + "' holds no SysEx message, and a .syx file holds nothing else");
        if (others > 0)
            note(terminal,
                 "'" + out + "' holds the SysEx messages only: " +
                     (others == 1 ? std::string("1 other event was") : std::to_string(others) + " other events were") +
                     " left out (channel messages and the like)");
    }
    // Leaves before the "Wrote" line, which goes to the same stream and would end up in the data.
    if (toStandardOutput)
        return saveToStandardOutput(document, view, terminal.out, *asSysex) ? kSuccess : kFailure;
    // From here on, messages are about OUT; the view still had the name of IN from openDump.
    view.nameFileAsGiven(out);
    if (!saveAnyDumpFile(document, view, out))
        return kFailure;
    // Counts after the filter, so it tells what the file holds and not what IN held.
    output.print("Wrote " + messageCountText(document.events().size()) + " to '" + out + "'.");
    return kSuccess;
}

} // namespace ferrowick::cli
