// What ferrowick-cli prints of texts that come from a file: names in UTF-8
// or Latin-1 as themselves, control sequences escaped, in the window's
// lines and in the error messages alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

// Builds MIDI files with awkward names in them, runs the built ferrowick-cli on them in a child
// process and checks the text it prints. Each row pairs the bytes stored in the file with the
// bytes expected on the terminal: a Latin-1 0xE9 becomes the UTF-8 pair 0xC3 0xA9, while an escape
// byte becomes the four visible characters \x1b. A second test puts control bytes in a file name
// instead and reads the error messages.
struct NamedDump {
    const char* label;
    std::string trackName;  // as stored in the file
    std::string instrument; // as stored in the file
    std::string printedTrackName;
    std::string printedInstrument;
};

// The plain TEST_F below shares this fixture but has no row, so it must not call GetParam().
class PrintedTexts : public DocumentFixture, public ::testing::WithParamInterface<NamedDump> {};

TEST_P(PrintedTexts, InfoPrintsTheNamesAsTheyAreWithControlsEscaped)
{
    const NamedDump& row = GetParam();
    // In a Standard MIDI File, meta event 3 is the track name and 4 the instrument name. The
    // preset message gives info a dump to describe.
    const std::string path =
        writeFile("named.mid", midiFile(0, 1,
                                        concat({textMeta(3, row.trackName), textMeta(4, row.instrument),
                                                sysexEvent(0, kPresetFirst), kEndOfTrack})));

    const Outcome info = runProgram(FERROWICK_CLI, {"info", path});

    EXPECT_EQ(info.status, 0) << info.err;
    // The line end is part of the match, so a stored line break must show up as \x0a within the
    // same line.
    EXPECT_NE(info.out.find("Trackname:  " + row.printedTrackName + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Instrument: " + row.printedInstrument + "\n"), std::string::npos) << info.out;
    // Searches the whole output, so a raw control byte fails the test even outside the two name
    // lines.
    EXPECT_EQ(info.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(info.out.find('\x07'), std::string::npos);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Names, PrintedTexts,
    ::testing::Values(
        NamedDump{"Utf8", "\xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "K\xc3\xb6rvel",
                  "\xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "K\xc3\xb6rvel"},
        NamedDump{"Latin1", "Caf\xe9", "K\xf6rvel", "Caf\xc3\xa9", "K\xc3\xb6rvel"},
        NamedDump{"TerminalTitleAndClearScreen", "\x1b]0;pwned\x07" "Bass", "\x1b[2J\x1b[H" "Korvel",
                  "\\x1b]0;pwned\\x07Bass", "\\x1b[2J\\x1b[HKorvel"},
        NamedDump{"C1ControlSequence", "\xc2\x9b" "2J", "\x9b" "2J", "\\x9b2J", "\\x9b2J"},
        NamedDump{"LineBreakCannotForgeALine", "Bass\nDump Type:  forged", "x", "Bass\\x0aDump Type:  forged", "x"}),
    [](const ::testing::TestParamInfo<NamedDump>& info) { return std::string(info.param.label); });
// clang-format on

TEST_F(PrintedTexts, ErrorMessagesEscapeTheFileName)
{
    // The file is never created: each command below fails on opening it and has to name it in its
    // message.
    const std::string name = "evil\x1b]0;pwned\x07.mid";
    struct Failing {
        std::vector<std::string> command;
        int status; // compare says trouble as cmp does
    };
    for (const Failing& row : {Failing{{"info", pathOf(name)}, 1}, Failing{{"compare", pathOf(name), pathOf(name)}, 2},
                               Failing{{"convert", pathOf(name), pathOf("out.syx")}, 1}}) {
        const std::string& command = row.command[0];
        const Outcome run = runProgram(FERROWICK_CLI, row.command);
        EXPECT_EQ(run.status, row.status) << command;
        // The visible form must be there and the raw escape byte must not, on either stream.
        EXPECT_NE(run.err.find("evil\\x1b]0;pwned\\x07.mid"), std::string::npos) << command << ": " << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << command;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << command;
    }
}

} // namespace
} // namespace ferrowick::testing
