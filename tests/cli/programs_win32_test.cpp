// What the companions do on Windows only: their text in files and pipes,
// and Ctrl+C at a console, as the programs meet it (a console control event
// to the program's process group).

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

const Bytes kPreset0{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};
const Bytes kPreset1{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0xF7};

class ConsoleInterrupt : public DocumentFixture {};

// A save to what is no file is refused by kind, in the words of a refused
// input, and nothing is written there.
struct TargetCase {
    const char* name;
    const char* target;
    bool inFolder; // in the scratch folder; else a device's name, anywhere
    const char* reason;
};

class SaveTargets : public DocumentFixture, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(SaveTargets, AreRefusedByKind)
{
    std::filesystem::create_directory(folder / "folder.mid");
    const std::string source = writeFile("presets.syx", concat({kPreset0, kPreset1}));
    const std::string target = GetParam().inFolder ? pathOf(GetParam().target) : GetParam().target;
    const Outcome outcome = runProgram(FERROWICK_CLI, {"convert", source, target});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("Cannot save \""), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(std::string(GetParam().target) + "\": " + GetParam().reason + "."), std::string::npos)
        << outcome.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SaveTargets, ::testing::Values(
    TargetCase{"Folder", "folder.mid", true, "it is a directory, not a file"},
    TargetCase{"NullDevice", "NUL.mid", false, "it is a device, not a file"},
    TargetCase{"SerialPort", "COM1.syx", false, "it is a device, not a file"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Both companions write text to a file alike: lines ended by LF alone (a
// console gets CRLF).
TEST(WindowsText, BothCompanionsEndTheirLinesAlikeInAFile)
{
    for (const char* program : {FERROWICK_CLI, LOOPWARDEN_CLI}) {
        const Outcome outcome = runProgram(program, {"--help"});
        EXPECT_EQ(outcome.status, 0) << program;
        EXPECT_EQ(outcome.rawOut.find('\r'), std::string::npos) << program << " wrote CRLF";
    }
}

TEST_F(ConsoleInterrupt, StopsASendAfterTheMessageOnItsWay)
{
    if (GetConsoleWindow() == nullptr)
        GTEST_SKIP() << "this test runs without a console (as under CTest and Wine 8), and a console control "
                        "event reaches only programs on the sender's console";
    // Ten minutes (28,800 ticks at 48 a second) before the second message:
    // only the stop can end the send in time.
    const Bytes second = sysexEvent(0, kPreset1);
    const Bytes track =
        concat({sysexEvent(0, kPreset0), {0x81, 0xE1, 0x00}, Bytes(second.begin() + 1, second.end()), kEndOfTrack});
    const std::string file = writeFile("slow.mid", midiFile(0, 1, track));
    bool interrupted = false;
    const Outcome outcome = runProgram(FERROWICK_CLI, {"send", "--backend", "simulated", "--out", "0", "-y", file}, "",
                                       "transmitting...", &interrupted);
    if (!interrupted)
        GTEST_SKIP() << "GenerateConsoleCtrlEvent cannot reach the program's process group here (Wine 8 under a "
                        "test runner fails the call), so the stop cannot be shown here";
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("Stopping after the message on its way"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("Stopped after 1 of 2 messages"), std::string::npos) << outcome.err;
}

} // namespace
} // namespace ferrowick::testing
