// ferrowick-cli and loopwarden-cli run as the user runs them: built programs
// in child processes, on files in a scratch folder and on the simulated
// backend.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dumps/SampleDump.h"
#include "ferrowick/dump_file_limit.h"
#include "smf/ZKMidiFileReader.h"
#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

// Korvel preset messages (F0 31 00 59 ...): a dump whose messages carry a
// MIDI channel and whose type has a reception prompt.
const Bytes kPreset0{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};
// One byte shorter than kPreset0 (8 against 9), which gives the 17 bytes in the expected texts
// below. The two first differ at byte 5, counted from 0.
const Bytes kPreset1{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0xF7};

// Runs the two built programs and writes the sample files. The parameterised suites below derive
// from it, so each gets the same runners and the same two-message dump, as a MIDI file or as plain
// SysEx.
class Programs : public DocumentFixture {
protected:
    // FERROWICK_CLI comes from the build and names the program to start. The second argument is
    // what the child process reads as its input, such as the Enter that answers the prompt of
    // send.
    static Outcome ferrowick(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        return runProgram(FERROWICK_CLI, arguments, input);
    }
    static Outcome loopwarden(const std::vector<std::string>& arguments)
    {
        return runProgram(LOOPWARDEN_CLI, arguments);
    }

    // Writes the dump with both texts and returns the path. The expected "Trackname:" and
    // "Instrument:" lines of info, and the note of convert about what a .syx file loses, depend on
    // these texts.
    std::string presetsMid()
    {
        return writeFile("presets.mid",
                         midiFile(0, 1,
                                  concat({textMeta(3, "Bass"), textMeta(4, "Korvel"), sysexEvent(0, kPreset0),
                                          sysexEvent(0, kPreset1), kEndOfTrack})));
    }
    // The same two messages back to back, with no place for a track name or an instrument.
    std::string presetsSyx() { return writeFile("presets.syx", concat({kPreset0, kPreset1})); }
};

// Usage cases are told apart by this pointer and not by the letters, so a case has to use the
// constant itself and not a literal with the same text.
constexpr const char* kFerrowick = "ferrowick-cli";
#ifdef _WIN32
// A macro and not a constant, because it is joined to the string literals beside it in the
// expected message for an unknown backend.
#define SYSTEM_BACKEND "winmm"
#else
#define SYSTEM_BACKEND "alsa"
#endif
constexpr const char* kLoopwarden = "loopwarden-cli";

// One refused command line. The name becomes part of the test's name, so it may hold only
// characters that GoogleTest accepts there, such as letters and digits.
struct UsageCase {
    const char* program;
    const char* name;
    std::vector<std::string> arguments;
    std::string message; // the line after "PROGRAM: "
};

class Usage : public Programs, public ::testing::WithParamInterface<UsageCase> {};

// Files such as x.mid in the cases are not written by the test. Status 2, and not the 1 of a file
// error, therefore also shows that arguments and ports are checked before a file is opened. A port
// text such as "-1" counts as part of a name, so it is refused as a name that no port holds.
TEST_P(Usage, IsRefusedWithStatusTwoAndAHint)
{
    const UsageCase& c = GetParam();
    // Compares addresses, which works because each case was built with kFerrowick or kLoopwarden.
    const Outcome outcome = c.program == kFerrowick ? ferrowick(c.arguments) : loopwarden(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    // rfind with position 0 matches only at the very start, so nothing may be printed before the
    // message. The expected text stops after the program's name in the hint, which leaves the rest
    // of that line free.
    EXPECT_EQ(outcome.err.rfind(std::string(c.program) + ": " + c.message + "\nTry '" + c.program, 0), 0u)
        << outcome.err;
    // A refusal belongs on the error stream alone, so that a script reading the output gets
    // nothing.
    EXPECT_EQ(outcome.out, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    ::testing::Values(
        UsageCase{kFerrowick, "NoCommand", {}, "missing COMMAND"},
        UsageCase{kFerrowick, "UnknownCommand", {"backup"}, "unknown command 'backup'"},
        UsageCase{kFerrowick, "UnknownBackend", {"--backend", "jack", "ports"},
                  "unknown backend 'jack' (use " SYSTEM_BACKEND " or simulated)"},
        UsageCase{kFerrowick, "UnknownOption", {"info", "--loud", "x.mid"}, "unknown option '--loud'"},
        UsageCase{kFerrowick, "InfoWithoutFile", {"info"}, "missing FILE"},
        UsageCase{kFerrowick, "InfoWithTwoFiles", {"info", "a.mid", "b.mid"}, "unexpected argument 'b.mid'"},
        UsageCase{kFerrowick, "ConvertToUnknownFormat", {"convert", "a.syx", "a.txt"},
                  "cannot tell the format of 'a.txt' from its name: end it in .mid or .syx"},
        UsageCase{kFerrowick, "ReceiveWithoutFile", {"receive", "--backend", "simulated", "--in", "0"},
                  "missing -o FILE, the file to save the dump in"},
        UsageCase{kFerrowick, "ReceiveWithoutPort", {"receive", "--backend", "simulated", "-o", "x.mid"},
                  "missing --in, the input port (see 'ferrowick-cli ports')"},
        UsageCase{kFerrowick, "ReceiveFromAbsentPort",
                  {"--backend=simulated", "receive", "--in", "1", "-o", "x.mid"},
                  "there is no input port 1: the only input port is 0 (see 'ferrowick-cli ports')"},
        UsageCase{kFerrowick, "ReceiveFromNoPortNumber",
                  {"receive", "--backend", "simulated", "-i", "first", "-o", "x.mid"},
                  "no input port's name holds 'first' (see 'ferrowick-cli ports')"},
        UsageCase{kFerrowick, "ReceiveWithTooShortASilence",
                  {"receive", "--backend", "simulated", "--in", "0", "-o", "x.mid", "--silence", "0.1"},
                  "bad silence '0.1' (use 0.3 to 60 seconds)"},
        UsageCase{kFerrowick, "ReceiveWithNoSilenceNumber",
                  {"receive", "--backend", "simulated", "--in", "0", "-o", "x.mid", "-s", "long"},
                  "bad silence 'long' (use 0.3 to 60 seconds)"},
        UsageCase{kFerrowick, "SendWithoutPort", {"send", "--backend", "simulated", "x.mid"},
                  "missing --out, the output port (see 'ferrowick-cli ports')"},
        UsageCase{kFerrowick, "SendToAbsentPort", {"send", "--backend", "simulated", "x.mid", "--out=7"},
                  "there is no output port 7: the only output port is 0 (see 'ferrowick-cli ports')"},
        UsageCase{kFerrowick, "SendOnChannelZero", {"send", "x.mid", "--out", "0", "--channel", "0"},
                  "bad MIDI channel '0' (use 1 to 16)"},
        UsageCase{kFerrowick, "SendOnChannelSeventeen", {"send", "x.mid", "--out", "0", "-c", "17"},
                  "bad MIDI channel '17' (use 1 to 16)"},
        UsageCase{kLoopwarden, "NoPorts", {"--backend", "simulated"},
                  "missing --out, the output port (see 'loopwarden-cli --list')"},
        UsageCase{kLoopwarden, "NoInput", {"--backend", "simulated", "--out", "0"},
                  "missing --in, the input port (see 'loopwarden-cli --list')"},
        UsageCase{kLoopwarden, "AbsentInput", {"--backend", "simulated", "--out", "0", "--in", "2"},
                  "there is no input port 2: the only input port is 0 (see 'loopwarden-cli --list')"},
        UsageCase{kLoopwarden, "NegativeOutput", {"--backend", "simulated", "--out", "-1", "--in", "0"},
                  "no output port's name holds '-1' (see 'loopwarden-cli --list')"},
        UsageCase{kLoopwarden, "Operand", {"--backend", "simulated", "now"}, "unexpected argument 'now'"},
        UsageCase{kLoopwarden, "ValueOnAFlag", {"--random=yes"}, "option '--random' takes no value"},
        UsageCase{kLoopwarden, "MissingValue", {"--out"}, "option '--out' needs a value"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) {
        // Both programs share one suite, so the prefix shows which one failed and keeps equal case
        // names apart: "NoPorts" becomes "LoopwardenNoPorts".
        return std::string(info.param.program == kFerrowick ? "Ferrowick" : "Loopwarden") + info.param.name;
    });
// clang-format on

TEST_F(Programs, EveryCommandHasAHelpWithItsUsageAndAnExample)
{
    // Each entry pairs a command line with the start of the help it must print. Both spellings,
    // --help and -h, are covered.
    const std::vector<std::pair<std::vector<std::string>, std::string>> helps{
        {{"--help"}, "Usage: ferrowick-cli [--backend=NAME] COMMAND"},
        {{"ports", "--help"}, "Usage: ferrowick-cli ports"},
        {{"info", "-h"}, "Usage: ferrowick-cli info FILE"},
        {{"receive", "--help"}, "Usage: ferrowick-cli receive --in PORT -o FILE"},
        {{"send", "--help"}, "Usage: ferrowick-cli send FILE --out PORT"},
        {{"convert", "--help"}, "Usage: ferrowick-cli convert IN OUT"},
    };
    for (const auto& [arguments, usage] : helps) {
        const Outcome outcome = ferrowick(arguments);
        EXPECT_EQ(outcome.status, 0) << arguments.front();
        // The help has to begin with its usage line, while the example may stand anywhere below,
        // as long as it starts a line.
        EXPECT_EQ(outcome.out.rfind(usage, 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find("\nExample"), std::string::npos) << outcome.out;
    }
    const Outcome outcome = loopwarden({"--help"});
    EXPECT_EQ(outcome.status, 0);
    // Matched up to the line end, so a new required option for Loopwarden has to be added here
    // too.
    EXPECT_EQ(outcome.out.rfind("Usage: loopwarden-cli [OPTION]... --out PORT --in PORT\n", 0), 0u) << outcome.out;
}

TEST_F(Programs, PortsListsTheSimulatedCableWithItsNumbers)
{
    // One text serves for both programs, so their listings must stay alike to the letter. It also
    // shows the simulated backend's default ports, one each way with number 0, on which the port
    // messages in the usage cases rely.
    const std::string listing =
        "Input ports (--in PORT):\n  0  Simulated MIDI In\n"
        "Output ports (--out PORT):\n  0  Simulated MIDI Out\n";
    Outcome outcome = ferrowick({"ports", "--backend", "simulated"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, listing);
    // Uses the other spellings on purpose: the backend joined with "=" and the short option for
    // the list.
    outcome = loopwarden({"--backend=simulated", "-l"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, listing);
}

TEST_F(Programs, InfoShowsWhatTheWindowShowsForBothKindsOfFile)
{
    // Shared by both kinds of file, since the table comes from the messages alone. The header
    // column holds the first five bytes in hex, and the length is decimal and counts F0 and F7.
    const std::string rows =
        "Dump Type:  Korvel Presets\n"
        "\n"
        "No.    Header          Length\n"
        "0      f0 31 00 59 00  9\n"
        "1      f0 31 00 59 00  8\n";
    Outcome outcome = ferrowick({"info", presetsMid()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The whole output is compared, so a changed space or an added line fails here.
    EXPECT_EQ(outcome.out, "Caption:    presets.mid\nTrackname:  Bass\nInstrument: Korvel\n" + rows);

    outcome = ferrowick({"info", presetsSyx()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // A .syx file stores no texts, yet the two lines stay, with nothing after their labels.
    EXPECT_EQ(outcome.out, "Caption:    presets.syx\nTrackname:  \nInstrument: \n" + rows);
}

// One file that cannot be used and what is said of it. Offsets in the messages count from 0: after
// the 9 bytes of kPreset0, the first stray byte is at offset 9.
struct FileErrorCase {
    const char* name;
    const char* fileName;
    Bytes content;
    std::string message;
};

// Derives from Programs for its runners. The rows differ only in the file, and the commands are
// the same for all of them.
class FileErrors : public Programs, public ::testing::WithParamInterface<FileErrorCase> {};

// Each refusal is said once, under the program's name, by info, send and
// convert alike; convert then writes nothing.
TEST_P(FileErrors, AreSaidByEveryCommandThatReadsAFile)
{
    const FileErrorCase& c = GetParam();
    // Empty content means that the file is not written at all, which makes the "Missing" case. A
    // file of zero length therefore cannot be tested with this table.
    const std::string path = c.content.empty() ? pathOf(c.fileName) : writeFile(c.fileName, c.content);
    // send gets --yes so that it cannot stop at the prompt, and a valid simulated port, so that
    // the file is the only thing left to refuse.
    const std::vector<std::vector<std::string>> commands{
        {"info", path},
        {"send", "--backend", "simulated", path, "--out", "0", "--yes"},
        {"convert", path, pathOf("out.syx")},
    };
    // "@" stands for the path as given.
    std::string message = c.message;
    // Only the first "@" is replaced, so a message can name the path once. The one about format 0
    // has none and stays as it is.
    if (const std::size_t at = message.find('@'); at != std::string::npos)
        message.replace(at, 1, path);
    for (const auto& arguments : commands) {
        const Outcome outcome = ferrowick(arguments);
        EXPECT_EQ(outcome.status, 1) << arguments.front();
        // Searched for and not matched at the start, so other lines may come before it, but the
        // message must fill its line to the end.
        EXPECT_NE(outcome.err.find("ferrowick-cli: " + message + "\n"), std::string::npos)
            << arguments.front() << ": " << outcome.err;
        EXPECT_EQ(outcome.out.find("Sent"), std::string::npos);
    }
    // Looked at after all the commands have run. Only convert was given this path, so a file here
    // would be its half-done output.
    EXPECT_FALSE(std::filesystem::exists(pathOf("out.syx")));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FileErrors,
    ::testing::Values(
        FileErrorCase{"Missing", "absent.mid", {}, "Cannot open \"@\": No such file or directory."},
        FileErrorCase{"NotMidi", "notes.mid", {'h', 'e', 'l', 'l', 'o', '\n'},
                      "\"@\" is not a Standard MIDI File that Ferrowick can read."},
        FileErrorCase{"MultiTrack", "song.mid", midiFile(1, 2, concat({sysexEvent(0, kPreset0), kEndOfTrack})),
                      "Ferrowick supports only midi files with format 0 (single track)."},
        FileErrorCase{"SyxWithGarbage", "dump.syx", concat({kPreset0, {0x00, 0x01}}),
                      "\"@\" is not a SysEx file: byte 0x00 at offset 9 (0x9) is outside a SysEx message "
                      "(F0 ... F7)."},
        FileErrorCase{"SyxCutShort", "dump.syx", concat({kPreset0, {0xF0, 0x31}}),
                      "\"@\" ends inside a SysEx message: the message at offset 9 (0x9) has no F7."}),
    [](const ::testing::TestParamInfo<FileErrorCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Programs, ConvertGoesBothWaysWithoutChangingAMessage)
{
    // The round trip goes from .syx to .mid and back to .syx, and the last file is compared with
    // the first.
    const std::string syx = presetsSyx();
    Outcome outcome = ferrowick({"convert", syx, pathOf("presets.mid")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Wrote 2 messages to '" + pathOf("presets.mid") + "'.\n");

    // The MIDI file waits 2 s before the first message, as Save As writes it, and not between them.
    ZKMidiFileReader reader(pathOf("presets.mid"), ferrowick::kDumpFileLimit);
    // The reader works in order: the track header has to be read before the events can be.
    EventList events;
    ASSERT_TRUE(reader.readTrackHeader());
    ASSERT_TRUE(reader.readEvents(events));
    // Has to stop the test when it fails, since the next lines index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].offset(), 2);
    EXPECT_EQ(events[1].offset(), 0);

    outcome = ferrowick({"convert", pathOf("presets.mid"), pathOf("again.syx")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Compares the files byte for byte, so a changed, lost or reordered message shows up here.
    EXPECT_EQ(readFile(pathOf("again.syx")), readFile(syx));
    EXPECT_EQ(outcome.err, ""); // nothing lost: no texts, no pauses between messages
}

TEST_F(Programs, ConvertToSyxSaysWhatIsLeftBehind)
{
    // The opposite case to the round trip: this MIDI file has both texts, so something is lost on
    // the way to .syx.
    const Outcome outcome = ferrowick({"convert", presetsMid(), pathOf("presets.syx")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readFile(pathOf("presets.syx")), concat({kPreset0, kPreset1}));
    // The loss is only a note: the status stays 0 and the file is written. Comparing the whole
    // error output also makes sure that the note is printed once.
    EXPECT_EQ(outcome.err, "ferrowick-cli: note: '" + pathOf("presets.syx") +
                               "' keeps the messages only, without track name, instrument and pauses\n");
}

// A .syx file holds SysEx only: a file without any is refused, and the old file stays.
TEST_F(Programs, ConvertRefusesWhatASyxCannotHoldAndKeepsTheOldFile)
{
    // A valid track with a note on (0x90) and its note off (0x80), so the refusal comes from the
    // lack of SysEx and not from a broken file.
    const std::string mid = writeFile(
        "notes.mid", midiFile(0, 1, concat({{0x00, 0x90, 0x3C, 0x40}, {0x00, 0x80, 0x3C, 0x00}, kEndOfTrack})));
    // The target already exists with known bytes. Opening it for writing before the messages are
    // checked would empty it, and the last comparison would fail.
    const std::string old = writeFile("notes.syx", kPreset1);
    const Outcome outcome = ferrowick({"convert", mid, old});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(
        outcome.err.find("ferrowick-cli: '" + mid + "' holds no SysEx message, and a .syx file holds nothing else"),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ(readFile(old), kPreset1);
}

TEST_F(Programs, ConvertOfAFileWithoutMessagesWritesNothing)
{
    // This file exists with zero length, so it can be opened and read. The refusal is about having
    // nothing to convert and differs from the one for an absent file.
    const std::string empty = writeFile("empty.syx", {});
    const Outcome outcome = ferrowick({"convert", empty, pathOf("empty.mid")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "ferrowick-cli: '" + empty + "' holds no messages to convert\n");
    // No empty MIDI file may be left that would look like a finished conversion.
    EXPECT_FALSE(std::filesystem::exists(pathOf("empty.mid")));
}

TEST_F(Programs, SendShowsThePromptAndWaitsForEnter)
{
    // The "\n" is the user's Enter. Without --yes the program waits for it before it transmits.
    const Outcome outcome =
        ferrowick({"send", presetsSyx(), "--backend", "simulated", "--out", "0", "-c", "10", "--verbose"}, "\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The 17 bytes are the 9 of kPreset0 and the 8 of kPreset1. Ports are numbered from 0 but the
    // channel is shown as given, 10.
    EXPECT_NE(outcome.out.find("Sending 2 messages (17 bytes) of \"Korvel Presets\" to output port 0 \"Simulated MIDI "
                               "Out\" on MIDI channel 10"),
              std::string::npos)
        << outcome.out;
    // The three positions prove the order: first what to press on the instrument, then the
    // question, then the transmission. A missing question gives npos, the largest value, and so
    // fails the second comparison.
    const std::size_t ready = outcome.out.find("Ready?\nOn your Korvel please press\n");
    const std::size_t enter = outcome.out.find("Press Enter or y when the instrument is ready");
    const std::size_t transmitting = outcome.out.find("transmitting...\n");
    EXPECT_NE(ready, std::string::npos) << outcome.out;
    EXPECT_LT(ready, enter);
    EXPECT_LT(enter, transmitting);
    EXPECT_NE(outcome.out.find("\nSent.\n"), std::string::npos) << outcome.out;
}

TEST_F(Programs, SendWithYesDoesNotAskAndSaysWhenAChannelIsNotUsed)
{
    // A dump of another type, whose messages have no room for a channel. That makes the -c 5 below
    // pointless but not wrong.
    const std::string ombrel = writeFile("ombrel.syx", {0xF0, 0x31, 0x00, 0x55, 0x20, 0x01, 0xF7});
    const Outcome outcome = ferrowick({"send", ombrel, "--backend", "simulated", "--out", "0", "-c", "5", "--yes"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // --yes skips only the question. What to do on the instrument is still printed, because the
    // user has to know it either way.
    EXPECT_NE(outcome.out.find("Ready?\nOn your Ombrel please press\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("Press Enter"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("correct midi channel"), std::string::npos) << outcome.out;
    // The unused channel is reported on the error stream while the status stays 0.
    EXPECT_NE(outcome.err.find("ferrowick-cli: note: the messages of this dump carry no MIDI channel; --channel is "
                               "not used\n"),
              std::string::npos)
        << outcome.err;
}

// The MIDI classes' diagnostic lines would break up the terminal's status
// lines: they show only with --verbose, while the program's own notes always do.
TEST_F(Programs, DiagnosticLinesShowOnlyWithVerbose)
{
    const std::string ombrel = writeFile("ombrel.syx", {0xF0, 0x31, 0x00, 0x55, 0x20, 0x01, 0xF7});
    // Giving a channel to this dump makes the program print a note, which the last check in the
    // loop needs in both runs.
    const std::vector<std::string> send{"send", ombrel, "--backend", "simulated", "--out", "0", "-c", "5", "--yes"};
    for (const bool verbose : {false, true}) {
        // A fresh copy for each run, so that --verbose is not left in the list that both runs
        // start from.
        std::vector<std::string> arguments = send;
        if (verbose)
            arguments.push_back("--verbose");
        const Outcome outcome = ferrowick(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // One check for both directions: the line must be absent when verbose is false and present
        // when it is true.
        EXPECT_EQ(outcome.err.find("MidiCompletion - MOM_DONE:") != std::string::npos, verbose) << outcome.err;
        EXPECT_NE(outcome.err.find("ferrowick-cli: note:"), std::string::npos) << outcome.err;
    }
}

// What a user without hardware does: the simulated Korvel sends the sample
// dump 2 s after receive starts, and checks every byte that send sends it.
TEST_F(Programs, TheSimulatedKorvelSendsTheSampleDumpAndChecksWhatItGetsBack)
{
    // Runs for some seconds in real time: the wait for the dump to start, the transfer itself and
    // the silence that ends it.
    Outcome outcome = ferrowick({"receive", "--backend", "simulated", "--in", "0", "-o", pathOf("dump.mid")});
    // Stops here on failure, because the comparison and the send below both read dump.mid.
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("Received 4 messages (284 bytes) of \"Korvel Presets\".\n"), std::string::npos)
        << outcome.out;
    // Puts the messages of the built-in sample end to end, which is the layout of a .syx file, so
    // that compare can check what was received against its source.
    Bytes sample;
    for (const midi::event& message : dumps::sampleKorvelPresetDump())
        sample.insert(sample.end(), message.begin(), message.end());
    EXPECT_EQ(ferrowick({"compare", pathOf("dump.mid"), writeFile("sample.syx", sample)}).status, 0);

    // Sends back the very file that was received, so both directions are covered with the same 4
    // messages and 284 bytes.
    outcome = ferrowick({"send", pathOf("dump.mid"), "--backend", "simulated", "--out", "0", "-c", "7", "--yes"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\nSent.\nThe simulated Korvel received every byte (4 messages, 284 bytes).\n"),
              std::string::npos)
        << outcome.out;
}

TEST_F(Programs, InfoShowsTheBytesOfOneMessage)
{
    // Messages are numbered from 0, so 1 picks kPreset1. In the right-hand column 0x31, 0x59 and
    // 0x33 appear as "1", "Y" and "3", and the other bytes as dots.
    Outcome outcome = ferrowick({"info", presetsMid(), "--bytes", "1"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "00000000  f0 31 00 59 00 01 33 f7                           |.1.Y..3.|\n");

    // A well-formed number that the file does not have is an error about the file, hence status 1.
    // Two messages make 0 and 1 the valid numbers.
    outcome = ferrowick({"info", presetsSyx(), "-b", "2"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "ferrowick-cli: '" + pathOf("presets.syx") + "' has no message 2: its messages are 0 to 1\n");
    EXPECT_EQ(outcome.out, "");

    // These texts are no message numbers at all, so they are usage errors with status 2, unlike
    // the 2 above. The "=" ties the text to the option, so "-1" cannot be read as an option of its
    // own.
    for (const char* bad : {"-1", "one", ""}) {
        outcome = ferrowick({"info", presetsSyx(), std::string("--bytes=") + bad});
        EXPECT_EQ(outcome.status, 2) << bad;
        EXPECT_EQ(outcome.err.rfind("ferrowick-cli: bad message number '" + std::string(bad) + "'\n", 0), 0u)
            << outcome.err;
    }
}

// The second file and what compare says of it. The verdict may hold "@MID" and "@SYX", which stand
// for paths known only when the test runs. A message that is too short shows up as its F7 against
// a data byte: in "Shorter", byte 7 is 0x22 in one file and 0xf7 in the other.
struct CompareCase {
    const char* name;
    Bytes second; // as a .syx file, compared with presets.mid
    int status;
    std::string verdict;
};

// Holds nothing of its own: each row is measured against the same presets.mid from the base
// fixture.
class Compare : public Programs, public ::testing::WithParamInterface<CompareCase> {};

// A .mid file against a .syx file: the same messages, or the first place
// where they differ.
TEST_P(Compare, NamesTheFirstDifferingMessageAndByte)
{
    const CompareCase& c = GetParam();
    const std::string mid = presetsMid();
    const std::string syx = writeFile("other.syx", c.second);
    const Outcome outcome = ferrowick({"compare", mid, syx});
    std::string verdict = c.verdict;
    // Replaces each placeholder as often as it occurs, since "MissingMessage" names the MIDI file
    // twice. The 4 is the length of both placeholders and has to change with them.
    for (const auto& [placeholder, path] : {std::pair{"@MID", mid}, std::pair{"@SYX", syx}})
        for (std::size_t at; (at = verdict.find(placeholder)) != std::string::npos;)
            verdict.replace(at, 4, path);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    // Messages and bytes in the verdict count from 0: in "OneByte", message 1 differs at byte 6,
    // where kPreset1 has 0x33.
    EXPECT_EQ(outcome.out, "'" + mid + "' and '" + syx + "' " + verdict + "\n");
    // A difference is a result and not an error, so it goes to the normal output even when the
    // status is 1.
    EXPECT_EQ(outcome.err, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Compare,
    ::testing::Values(
        CompareCase{"Same", concat({kPreset0, kPreset1}), 0, "hold the same messages (2 messages, 17 bytes)."},
        CompareCase{"OneByte", concat({kPreset0, {0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x34, 0xF7}}), 1,
                    "differ: message 1, byte 6: 0x33 in '@MID', 0x34 in '@SYX'."},
        CompareCase{"Shorter", concat({{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0xF7}, kPreset1}), 1,
                    "differ: message 0, byte 7: 0x22 in '@MID', 0xf7 in '@SYX'."},
        CompareCase{"EndsEarlier", concat({kPreset0, {0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0x01, 0xF7}}), 1,
                    "differ: message 1, byte 7: 0xf7 in '@MID', 0x01 in '@SYX'."},
        CompareCase{"MissingMessage", kPreset0, 1,
                    "differ: message 1 is in '@MID' only ('@MID' holds 2 messages, '@SYX' 1 message)."},
        CompareCase{"ExtraMessage", concat({kPreset0, kPreset1, kPreset1}), 1,
                    "differ: message 2 is in '@SYX' only ('@MID' holds 2 messages, '@SYX' 3 messages)."}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });
// clang-format on

// As cmp: 1 is "they differ", 2 is trouble.
TEST_F(Programs, CompareOfAFileItCannotReadIsTrouble)
{
    // The first file is good, so the trouble can come only from the second.
    const Outcome outcome = ferrowick({"compare", presetsSyx(), pathOf("absent.mid")});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(
        outcome.err.find("ferrowick-cli: Cannot open \"" + pathOf("absent.mid") + "\": No such file or directory.\n"),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
    // A missing operand gives the same status as an unreadable file, so a script can take 1 to
    // mean a real difference.
    EXPECT_EQ(ferrowick({"compare", presetsSyx()}).status, 2);
}

TEST_F(Programs, ReceiveRefusesATargetItCannotWriteBeforeItListens)
{
    // The folder does not exist, so the file could never be saved. Saying so at once spares the
    // user a dump that would be received and then lost.
    const Outcome outcome =
        ferrowick({"receive", "--backend", "simulated", "--in", "0", "-o", pathOf("no-folder/dump.syx")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("ferrowick-cli: cannot write '" + pathOf("no-folder/dump.syx") + "': the folder \"" +
                                    pathOf("no-folder") + "\" does not exist\n",
                                0),
              0u)
        << outcome.err;
    // No output at all shows that the program stopped before it reported any progress.
    EXPECT_EQ(outcome.out, "");
}

// The slow case of Loopwarden: 131,078 bytes at the wire rate, as the main job runs it.
TEST_F(Programs, LoopwardenPassesOverTheSimulatedCable)
{
    // MIDI carries 3,125 bytes a second (31,250 baud, 10 bits to a byte), so 131,078 bytes take
    // about 42 seconds. A time limit on this test has to leave room for that.
    const Outcome outcome = loopwarden({"--backend", "simulated", "--out", "0", "--in", "0"});
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("\nNo Problems with Brelkin SysEx Dumps\n"
                               "Now you can use the tested MIDI interface for updating Brelkin devices.\n"),
              std::string::npos)
        << outcome.out;
    // The two totals must be equal, as a lost or doubled byte on the cable would change the second
    // one.
    EXPECT_NE(outcome.out.find("Sent 131,078 bytes, received 131,078 bytes."), std::string::npos) << outcome.out;
}

} // namespace
} // namespace ferrowick::testing
