// convert to .syx of a file that holds other events besides its SysEx
// messages, as a recording of a transmission does: it begins with the 17
// All Notes Off messages that the transmitter sends first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

// What arecordmidi stores of a transmission: Control Change 123 on every
// channel and once more on the first, then the dump.
Bytes recordedTransmission()
{
    Bytes track;
    for (std::uint8_t channel = 0; channel <= 16; ++channel)
        append(track, {0x00, static_cast<std::uint8_t>(0xB0 | (channel % 16)), 0x7B, 0x00});
    return concat({track, sysexEvent(10, kPresetFirst), sysexEvent(0, kPresetOnChannel10), kEndOfTrack});
}

struct MixedFile {
    const char* label;
    Bytes track;
    bool toStandardOutput;
    std::string note; // after "'OUT' holds the SysEx messages only: "
};

class ConvertToSyx : public DocumentFixture, public ::testing::WithParamInterface<MixedFile> {};

TEST_P(ConvertToSyx, WritesTheSysExAndSaysHowManyOtherEventsItLeftOut)
{
    const MixedFile& row = GetParam();
    const std::string mid = writeFile("recorded.mid", midiFile(0, 1, row.track));
    const std::string syx = row.toStandardOutput ? "-" : pathOf("recorded.syx");

    const Outcome outcome = runProgram(
        FERROWICK_CLI, row.toStandardOutput ? std::vector<std::string>{"convert", mid, "-", "--format", "syx"}
                                            : std::vector<std::string>{"convert", mid, syx});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const Bytes written = row.toStandardOutput ? Bytes(outcome.out.begin(), outcome.out.end()) : readFile(syx);
    EXPECT_EQ(written, concat({kPresetFirst, kPresetOnChannel10}));
    EXPECT_NE(outcome.err.find("ferrowick-cli: note: '" + syx + "' holds the SysEx messages only: " + row.note + "\n"),
              std::string::npos)
        << outcome.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, ConvertToSyx,
    ::testing::Values(
        MixedFile{"RecordedTransmission", recordedTransmission(), false,
                  "17 other events were left out (channel messages and the like)"},
        MixedFile{"RecordedTransmissionToStandardOutput", recordedTransmission(), true,
                  "17 other events were left out (channel messages and the like)"},
        MixedFile{"OneNoteBetween",
                  concat({sysexEvent(0, kPresetFirst), {0x00, 0x90, 0x3C, 0x40}, sysexEvent(0, kPresetOnChannel10), kEndOfTrack}),
                  false, "1 other event was left out (channel messages and the like)"}),
    [](const ::testing::TestParamInfo<MixedFile>& info) { return std::string(info.param.label); });
// clang-format on

// A MIDI file keeps every event: only .syx leaves any out.
TEST_F(ConvertToSyx, ToAMidiFileKeepsTheOtherEvents)
{
    const std::string mid = writeFile("recorded.mid", midiFile(0, 1, recordedTransmission()));
    const Outcome outcome = runProgram(FERROWICK_CLI, {"convert", mid, pathOf("copy.mid")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Outcome info = runProgram(FERROWICK_CLI, {"info", pathOf("copy.mid")});
    EXPECT_NE(info.out.find("\n17     f0 31 00 59 40  8\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\n0      b0 7b 00        3\n"), std::string::npos) << info.out;
}

} // namespace
} // namespace ferrowick::testing
