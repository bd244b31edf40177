// ferrowick-cli ports, receive and send: the commands that use MIDI ports,
// running the same procedures as the window's Receive and Transmit buttons.

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <ostream>

#include "companion/Confirmation.h"
#include "companion/InterruptWatch.h"
#include "companion/PortChoice.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/ReceptionLosses.h"
#include "files/ReplacingFile.h"
#include "smf/SysexFile.h"
#include "ferrowick/ToneOutput.h"
#include "ferrowick/TransmitSchedule.h"
#include "ferrowick/count_texts.h"
#include "ferrowick/cli/Commands.h"
#include "ferrowick/DumpFiles.h"
#include "ferrowick/cli/ProcedureRunner.h"

namespace ferrowick::cli {

namespace {

constexpr const char* kPortsHelp =
    "Usage: ferrowick-cli ports\n"
    "\n"
    "Lists the MIDI input and output ports with their numbers, their ALSA\n"
    "client:port where there is one, and their names. The --in and --out\n"
    "options of the other commands take any of the three; of a name, any part\n"
    "that no other port's name holds, in any case.\n"
    "\n"
    "Exit status: 0 when the ports are listed, 1 when there is no MIDI system\n"
    "(without the ALSA sequencer: load it with 'sudo modprobe snd-seq').\n"
    "\n"
    "  -h, --help            this help\n"
    "      --backend=NAME    " COMPANION_SYSTEM_BACKEND
    " (the default) or simulated\n"
    "\n"
    "Example:\n"
    "  ferrowick-cli ports\n";

// The limits 0.3 and 60 are plain text here and in receiveCommand's error message, so they must be
// changed together with kShortestSilence and kLongestSilence. The 10 seconds are also repeated in
// texts of receiveCommand.
constexpr const char* kReceiveHelp =
    "Usage: ferrowick-cli receive --in PORT -o FILE [OPTION]...\n"
    "\n"
    "Records the SysEx dump that an instrument sends to input PORT and saves\n"
    "it as FILE: a MIDI file, or raw SysEx messages when FILE ends in .syx.\n"
    "Start the dump on the instrument within 10 seconds of the line that asks\n"
    "for it; the recording ends when no data has come for 0.3 seconds (see\n"
    "--silence), and data that still comes in the 2 seconds after is reported.\n"
    "FILE is written only when the whole dump came, and replaced only by a\n"
    "complete file, as 'convert' replaces OUT.\n"
    "\n"
    "  -h, --help              this help\n"
    "  -i, --in=PORT           input port: its number, a unique part of its name\n"
    "                          or its ALSA client:port (see 'ferrowick-cli ports')\n"
    "  -o, --output=FILE       the file to write, .mid or .syx; '-' for standard\n"
    "                          output, in the format --format names\n"
    "  -f, --format=FORMAT     mid or syx: the format of -o -\n"
    "  -t, --track-name=T      track name to keep in the MIDI file\n"
    "  -n, --instrument=I      instrument name to keep in the MIDI file\n"
    "  -s, --silence=SECONDS   the silence that ends the recording, 0.3 to 60\n"
    "                          (default 0.3); give more than the longest pause\n"
    "                          of a sender that pauses between the messages of\n"
    "                          a dump: a sequencer or librarian playing back a\n"
    "                          stored dump with its pauses, or an instrument\n"
    "                          that pauses while it reads out its memory\n"
    "      --backend=NAME      " COMPANION_SYSTEM_BACKEND
    " (the default) or simulated\n"
    "\n"
    "Warnings: 'N bytes of the received data were lost' means that messages\n"
    "came cut off, without their start or too long; 'Data still came after ...\n"
    "of silence' means that the instrument paused for longer than --silence and\n"
    "the rest of its dump was not recorded. Nothing is saved then: receive the\n"
    "dump again, in the second case with a longer --silence (for example 2).\n"
    "\n"
    "Exit status: 0 when a dump came whole and was saved; 1 when nothing came\n"
    "within 10 seconds, the port could not be opened, bytes were lost or came\n"
    "after the end of the recording, or FILE could not be written; 2 for a\n"
    "mistake on the command line.\n"
    "\n"
    "Examples:\n"
    "  ferrowick-cli receive --in UM-ONE -o korvel-presets.mid --instrument Korvel\n"
    "  ferrowick-cli receive --in 20:0 -o soundbank.mid --silence 2\n";

// The answer rules for '-' as FILE are carried out in sendCommand, which looks for a terminal
// before anything is sent.
constexpr const char* kSendHelp =
    "Usage: ferrowick-cli send FILE --out PORT [OPTION]...\n"
    "\n"
    "Plays the dump in FILE (.mid or .syx) to output PORT. It first shows what\n"
    "to do on the instrument so that it accepts the dump, and asks: Enter or y\n"
    "sends, anything else (or the end of the input) does not. FILE '-' reads the\n"
    "dump from standard input; the answer then comes from the terminal itself\n"
    "(without one, give -y). Ctrl-C stops the send after the message on its way\n"
    "and says how many messages went out; a second Ctrl-C ends it at once.\n"
    "An incomplete file (cut off, or a message without its end) is not sent.\n"
    "Dumps whose messages carry a MIDI channel are sent on the chosen channel.\n"
    "\n"
    "  -h, --help            this help\n"
    "      --out=PORT        output port: its number, a unique part of its name\n"
    "                        or its ALSA client:port (see 'ferrowick-cli ports')\n"
    "  -c, --channel=C       MIDI channel 1 to 16 (default 1)\n"
    "  -y, --yes             send without asking\n"
    "      --backend=NAME    " COMPANION_SYSTEM_BACKEND
    " (the default) or simulated\n"
    "\n"
    "With --backend simulated, the simulated instrument says whether it received\n"
    "every byte.\n"
    "\n"
    "Exit status: 0 when the dump was sent, 1 when it was not sent or stopped,\n"
    "FILE cannot be read, is incomplete, the port could not be opened or the\n"
    "simulated instrument missed a byte, 2 for a mistake on the command line.\n"
    "\n"
    "Example:\n"
    "  ferrowick-cli send korvel-presets.mid --out UM-ONE --channel 10\n";

constexpr const char* kPortsCommand = "ferrowick-cli ports";
// The highest channel a user may type. The range also stands as text in kSendHelp and in the error
// message of sendCommand.
constexpr int kChannelCount = 16;
constexpr double kShortestSilence = 0.3; // seconds: the receiver's default window
constexpr double kLongestSilence = 60;

// --silence in whole milliseconds; false when the text is no number in range.
bool parseSilence(const std::string& text, std::chrono::milliseconds& silence)
{
    double seconds = 0;
    // The text must be used up to its end, so "2s" is refused. The lower limit is written as a
    // negated comparison because from_chars also reads "nan": every comparison with NaN is false,
    // and `seconds < kShortestSilence` would let it through. "inf" fails at the upper limit.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (failure != std::errc() || end != text.data() + text.size() || !(seconds >= kShortestSilence) ||
        seconds > kLongestSilence)
        return false;
    // Rounded, not cut: "1.2346" becomes 1235 ms. `silence` is written on success alone, so a
    // refused text leaves the caller's value as it was.
    silence = std::chrono::milliseconds(std::llround(seconds * 1000));
    return true;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::uint64_t byteCount(const EventList& events)
{
    // The start value is a 64-bit zero because std::accumulate keeps its sum in the type of that
    // value; a plain 0 would keep it in an int.
    return std::accumulate(events.begin(), events.end(), std::uint64_t{0},
                           [](std::uint64_t sum, const midi::event& event) { return sum + event.size(); });
}

std::string dumpSummary(const DumpDocument& document)
{
    const std::size_t count = document.events().size();
    // A type without a name gives "an unknown dump" without quotation marks, so that it does not
    // read like the name of a type.
    const std::string_view name = document.dumptype().name();
    return messageCountText(count) + " (" + byteCountText(byteCount(document.events())) + ") of " +
           (name.empty() ? std::string("an unknown dump") : quoted(std::string(name)));
}

// Selects the backend, then reads --in or --out, which the command needs.
bool choosePort(const Terminal& terminal, const char* command, const companion::CommandLine& line, const char* option,
                companion::PortDirection direction, std::uint16_t& port, int& status)
{
    // The backend comes first because port names and numbers are looked up among its ports. On
    // failure selectBackend has already reported the error and set `status`.
    if (!selectBackend(terminal, command, line, status))
        return false;
    std::string error;
    if (companion::parsePortOption(line.value(option), option, direction, kPortsCommand, port, error))
        return true;
    // A missing, unknown or ambiguous port counts as a mistake on the command line. `status` is
    // set when the result is false; callers return it as it is.
    status = usageError(terminal, command, error);
    return false;
}

// What the terminal shows below the status lines while receiving.
ProgressLine receiveProgress(const DumpProcedures& procedures, CompanionDumpView& view)
{
    // The mode tells the two phases apart: blinking once data comes in, when the total is unknown
    // and a byte count is shown, and advancing while the 10 seconds run, shown as a bar from the
    // view's own position and limits.
    if (procedures.progressMode() == kBlinkProgress)
        return {"Recording: " + byteCountText(procedures.bytesReceived()) + " received", ""};
    if (procedures.progressMode() == kAdvanceProgress)
        return {companion::TerminalLine::bar(view.progressPosition(), view.progressLow(), view.progressHigh()) +
                    "  waiting for the instrument",
                ""};
    // In any other mode there is no progress line.
    return {};
}

// The transmission's line; in a log, one at every tenth of it.
ProgressLine transmitProgress(const DumpProcedures& procedures)
{
    // Read once into a copy, so that the counts, the time left and the bar below come from the
    // same reading.
    const TransmitProgress progress = procedures.transmitProgress();
    // No messages are counted yet, so an empty bar is drawn. Its range is 0 to 1, as a range of 0
    // to 0 would have no width.
    if (progress.messageCount == 0) // the port opens
        return {companion::TerminalLine::bar(0, 0, 1), ""};
    const std::string counts = std::to_string(progress.messagesSent) + " of " +
                               messageCountText(progress.messageCount) + ", " + timeLeftText(progress);
    // The second text is the tenth reached: 30 to 39 percent all give "3" and 40 gives "4".
    // Integer division makes it change once per tenth, which is what spaces out the lines in a
    // log.
    return {companion::TerminalLine::bar(progress.percent, 0, 100) + "  " + counts,
            std::to_string(progress.percent / 10)};
}

} // namespace

int portsCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    constexpr std::array kOptions{companion::Option{"help", 'h', false}, kBackendOption};
    companion::CommandLine line;
    // The empty list of operand names makes any operand an "unexpected argument".
    if (const auto done = readCommandLine(terminal, "ports", kPortsHelp, arguments, kOptions, {}, line))
        return *done;
    int status = kSuccess;
    // Must come before printPorts, so that the list shows the ports of the backend asked for.
    if (!selectBackend(terminal, "ports", line, status))
        return status;
    companion::printPorts(terminal.out);
    return kSuccess;
}

int receiveCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    constexpr std::array kOptions{
        companion::Option{"help", 'h', false},
        companion::Option{"in", 'i', true},
        companion::Option{"output", 'o', true},
        companion::Option{"track-name", 't', true},
        companion::Option{"instrument", 'n', true},
        companion::Option{"silence", 's', true},
        kBackendOption,
        companion::Option{"format", 'f', true},
    };
    companion::CommandLine line;
    // No operands here either: the file is given with -o, so a stray file name is reported instead
    // of ignored.
    if (const auto done = readCommandLine(terminal, "receive", kReceiveHelp, arguments, kOptions, {}, line))
        return *done;
    // Stays in force without --silence, because parseSilence is then not called.
    std::chrono::milliseconds silence = ZKMidiInterfaceReceiver::kDefaultQuietWindow;
    if (const auto text = line.value("silence"); text && !parseSilence(*text, silence))
        return usageError(terminal, "receive", "bad silence '" + *text + "' (use 0.3 to 60 seconds)");
    const std::optional<std::string> target = line.value("output");
    if (!target)
        return usageError(terminal, "receive", "missing -o FILE, the file to save the dump in");
    // "-o -": the dump goes to standard output, and the lines of the window to standard error.
    const bool toStandardOutput = *target == kStandardStream;
    const std::optional<std::string> format = line.value("format");
    // A missing --format is caught by the same test: an empty optional is unequal to both "mid"
    // and "syx". Standard output has no extension to tell the format.
    if (toStandardOutput && format != "mid" && format != "syx")
        return usageError(terminal, "receive", "give --format mid or --format syx for -o -");
    if (!toStandardOutput)
        if (const auto refused = refuseUnknownFormat(terminal, "receive", *target))
            return *refused;
    int status = kSuccess;
    std::uint16_t port = 0;
    // Comes after the checks of the options, so that mistakes in those are reported without
    // touching the MIDI system.
    if (!choosePort(terminal, "receive", line, "in", companion::PortDirection::Input, port, status))
        return status;
    // A dump that takes minutes to come must not be lost for want of a place to save it.
    if (!toStandardOutput)
        if (const files::ReplacingFile probe(*target); !probe.isOpen())
            return fail(terminal, "cannot write '" + *target + "': " + probe.reason());

    // The same terminal with the error stream in the place of the output stream. With '-o -' the
    // window's lines go there, and the real standard output carries nothing but the dump.
    const Terminal linesOnError{terminal.in,      terminal.err,         terminal.err,    terminal.interactive,
                                terminal.backend, terminal.diagnostics, terminal.verbose};
    // Receiving asks no "Ready?" question, hence false. The ports are counted, which works because
    // choosePort has already selected the backend.
    Window window(toStandardOutput ? linesOnError : terminal, false, true);
    auto& [output, view, document] = window;
    // The procedure takes its port from the view, so this and the quiet window below must be set
    // before runProcedure.
    view.setSelectedInputPort(port);
    SystemTonePlayer tones;
    DumpProcedures procedures(document, view, tones);
    procedures.setQuietWindow(silence);

    // Asked for only once input runs: a dump started earlier would lose its start.
    view.printBeforeStatus(kWaitingForDataStatus,
                           "Receiving at input port " + std::to_string(port) + " " +
                               quoted(companion::portName(companion::PortDirection::Input, port)) +
                               ": start the dump on the instrument within 10 seconds.");
    // Returns when the procedure has ended; until then the lambda supplies the progress line. The
    // problem count and the document's events are read after this point.
    runProcedure(procedures, &DumpProcedures::receiveProcedure, view, output,
                 [&] { return receiveProgress(procedures, view); });

    // Comes before the look at the events: a dump with lost or late bytes may have left messages
    // in the document, and those must not be saved as if they were whole. The box has given the
    // reason, so this line adds just the outcome.
    if (view.problemsShown() > 0)
        return fail(terminal, "nothing was saved");
    // No problem and no events means that the wait ran out.
    if (document.events().empty())
        return fail(terminal, "no complete SysEx message arrived at input port " + std::to_string(port) +
                                  " within 10 seconds; nothing was saved");
    // For standard output `format` holds mid or syx, as checked above. For a file the extension
    // decides.
    const bool asSysex = toStandardOutput ? format == "syx" : smf::isSysexPath(*target);
    if (asSysex && (line.has("track-name") || line.has("instrument")))
        note(terminal, "'" + *target + "' keeps the messages only, without track name and instrument");
    // Set after the reception and before the save, which writes them into a MIDI file. Without the
    // option, the document's own value stays.
    if (const auto name = line.value("track-name"))
        document.setTrackName(*name);
    if (const auto name = line.value("instrument"))
        document.setInstrument(*name);
    output.print("Received " + dumpSummary(document) + ".");
    // What came after a longer pause could not be seen.
    output.print(endOfDataText(silence));
    // The lines above went to the error stream in this case. The "Saved" line is skipped, as there
    // is no file to name.
    if (toStandardOutput)
        return saveToStandardOutput(document, view, terminal.out, asSysex) ? kSuccess : kFailure;
    view.nameFileAsGiven(*target);
    if (!saveAnyDumpFile(document, view, *target))
        return kFailure;
    output.print("Saved '" + *target + "'.");
    return kSuccess;
}

int sendCommand(std::span<const std::string> arguments, const Terminal& terminal)
{
    // --out has no short letter: its 0 stands where the others have one.
    constexpr std::array kOptions{
        companion::Option{"help", 'h', false},
        companion::Option{"out", 0, true},
        companion::Option{"channel", 'c', true},
        companion::Option{"yes", 'y', false},
        kBackendOption,
    };
    companion::CommandLine line;
    if (const auto done = readCommandLine(terminal, "send", kSendHelp, arguments, kOptions, {"FILE"}, line))
        return *done;
    // Used when --channel is missing. Counted from 1, as the user types it.
    int channel = 1;
    if (const auto text = line.value("channel")) {
        // The conversion must use the whole text, so "1x" is refused, and so is an empty text.
        // "0", "-3" and "17" convert but fail the range.
        const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), channel);
        if (failure != std::errc() || end != text->data() + text->size() || channel < 1 || channel > kChannelCount)
            return usageError(terminal, "send", "bad MIDI channel '" + *text + "' (use 1 to 16)");
    }
    int status = kSuccess;
    std::uint16_t port = 0;
    // Port mistakes are found before FILE is opened, so standard input is not read for a send that
    // cannot start.
    if (!choosePort(terminal, "send", line, "out", companion::PortDirection::Output, port, status))
        return status;

    // -y turns off the question in the view. `asks` below repeats this condition for the case of
    // standard input and must agree with it.
    Window window(terminal, !line.has("yes"), true);
    auto& [output, view, document] = window;
    const std::string& path = line.operands()[0];
    // A failed read ends the command even if some messages were read: an instrument should not get
    // part of a dump.
    if (!openDump(terminal, window, path))
        return kFailure;
    if (document.events().empty())
        return fail(terminal, "'" + path + "' holds no messages to send");
    // Decides whether the channel means anything for this dump; it governs both the note and the
    // "on MIDI channel" part of the line before sending.
    const bool carriesChannel = document.dumptype().hasMidiChannel();
    if (line.has("channel") && !carriesChannel)
        note(terminal, "the messages of this dump carry no MIDI channel; --channel is not used");
    view.setSelectedOutputPort(port);
    // The view counts channels from 0, so --channel 10 is stored as 9.
    view.setSelectedChannel(channel - 1);
    // Standard input holds the dump: the answer to "Ready?" can only come
    // from the terminal. Without one nothing is sent unasked.
    std::unique_ptr<std::istream> terminalInput;
    // A dump without a reception prompt is sent without a question, so it needs no terminal even
    // when it comes from standard input.
    const bool asks = !line.has("yes") && !document.dumptype().receptionPrompt().empty();
    if (asks && path == kStandardStream) {
        terminalInput = companion::openTerminalInput();
        if (!terminalInput)
            return usageError(terminal, "send",
                              "the dump comes from standard input and there is no terminal to answer 'Ready?' on; "
                              "give -y to send without asking");
        // The view keeps a pointer to this stream, so `terminalInput` is declared outside this
        // block and lives until the function ends.
        view.answerFrom(*terminalInput);
    }
    SystemTonePlayer tones;
    DumpProcedures procedures(document, view, tones);

    const std::uint32_t bytesPerSecond = portlayer::midiOutBytesPerSecond(port);
    // Rounded up to whole seconds: an estimate of 2400 ms is shown as 3 s, and a very short dump
    // does not appear as 0 s. The port's own byte rate goes into the estimate, so the port must be
    // known by now.
    const auto seconds = static_cast<long>(std::ceil(estimateDurationMs(document.events(), bytesPerSecond) / 1000));
    output.print("Sending " + dumpSummary(document) + " to output port " + std::to_string(port) + " " +
                 quoted(companion::portName(companion::PortDirection::Output, port)) +
                 (carriesChannel ? " on MIDI channel " + std::to_string(channel) : std::string()) + ", about " +
                 std::to_string(seconds) + " s.");
    // Handed to runProcedure by address, so it has to outlive that call. It is what lets Ctrl-C
    // stop the send between two messages; receiveCommand runs its procedure without one.
    const companion::InterruptWatch interrupts;
    runProcedure(
        procedures, &DumpProcedures::transmitProcedure, view, output, [&] { return transmitProgress(procedures); },
        &interrupts);
    // Looked at before the problem count, so that "Not sent." is printed whether the user declined
    // or a problem box was shown. Declining also exits with 1, which lets a script tell it from a
    // finished send.
    if (procedures.lastTransmit().end == TransmitResult::End::NotSent) {
        output.print("Not sent.");
        return kFailure;
    }
    // Part of the dump may have gone out by now, so no "Sent." follows a problem.
    if (view.problemsShown() > 0)
        return kFailure; // the view has said why
    output.print("Sent.");
    // The procedure has checked what the simulated Korvel received: a
    // missing byte was a problem shown above.
    if (!procedures.lastInstrumentCheck().empty())
        output.print(procedures.lastInstrumentCheck());
    return kSuccess;
}

} // namespace ferrowick::cli
