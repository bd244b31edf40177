// Every command that prints fails, and says so, when standard output cannot
// take what it prints: a success whose output is gone would be a lie.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::ChildSetup;
using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

struct PrintingCommand {
    const char* label;
    const char* program;
    std::vector<std::string> arguments; // "DUMP" stands for a complete dump file
};

class StandardOutput : public DocumentFixture, public ::testing::WithParamInterface<PrintingCommand> {
protected:
    Outcome run(const std::string& standardOutput)
    {
        const std::string dump =
            writeFile("presets.mid",
                      midiFile(0, 1, concat({sysexEvent(0, kPresetFirst), sysexEvent(0, kPresetFirst), kEndOfTrack})));
        std::vector<std::string> arguments = GetParam().arguments;
        for (std::string& argument : arguments)
            if (argument == "DUMP")
                argument = dump;
        ChildSetup setup;
        setup.standardOutput = standardOutput;
        return runProgram(GetParam().program, arguments, "", setup);
    }
};

TEST_P(StandardOutput, ThatCannotBeWrittenFailsTheCommand)
{
    const Outcome written = run("");
    ASSERT_EQ(written.status, 0) << written.err; // the command itself works
    ASSERT_FALSE(written.out.empty());

    const Outcome lost = run("/dev/full");
    EXPECT_EQ(lost.status, 1);
    const std::string name = std::string(GetParam().program).substr(std::string(GetParam().program).rfind('/') + 1);
    EXPECT_NE(lost.err.find(name + ": Cannot write to standard output."), std::string::npos) << lost.err;
    // Said once, by the one place that checks.
    EXPECT_EQ(lost.err.find("Cannot write"), lost.err.rfind("Cannot write")) << lost.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Commands, StandardOutput,
    ::testing::Values(
        PrintingCommand{"Info", FERROWICK_CLI, {"info", "DUMP"}},
        PrintingCommand{"InfoBytes", FERROWICK_CLI, {"info", "DUMP", "--bytes", "1"}},
        PrintingCommand{"Compare", FERROWICK_CLI, {"compare", "DUMP", "DUMP"}},
        PrintingCommand{"Ports", FERROWICK_CLI, {"ports", "--backend", "simulated"}},
        PrintingCommand{"Help", FERROWICK_CLI, {"--help"}},
        PrintingCommand{"CommandHelp", FERROWICK_CLI, {"info", "--help"}},
        PrintingCommand{"ConvertToStandardOutput", FERROWICK_CLI, {"convert", "DUMP", "-", "--format", "syx"}},
        PrintingCommand{"LoopwardenList", LOOPWARDEN_CLI, {"--list", "--backend", "simulated"}},
        PrintingCommand{"LoopwardenHelp", LOOPWARDEN_CLI, {"--help"}}),
    [](const ::testing::TestParamInfo<PrintingCommand>& info) { return std::string(info.param.label); });
// clang-format on

} // namespace
} // namespace ferrowick::testing
