// The companions on a machine without MIDI or sound: what they say is
// their own, with alsa-lib's lines kept out of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

bool hasSequencer()
{
    return std::filesystem::exists("/dev/snd/seq");
}

TEST(WithoutTheSequencer, PortsSaysHowToLoadItAndFails)
{
    if (hasSequencer())
        GTEST_SKIP() << "this machine has the ALSA sequencer";
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {FERROWICK_CLI, {"ports"}},
        {FERROWICK_CLI, {"send", "dump.syx", "--out", "0"}},
        {LOOPWARDEN_CLI, {"--list"}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runProgram(c.program, c.arguments);
        EXPECT_EQ(outcome.status, 1) << c.arguments[0] << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find("the ALSA sequencer is not available (there is no /dev/snd/seq): load its kernel "
                                   "module with 'sudo modprobe snd-seq'\n"),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(outcome.err.find("ALSA lib"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out.find("no input ports detected"), std::string::npos) << outcome.out;
    }
}

// The receive's tones go to the default sound device, which a machine
// without a sound card lacks: they stay silent, in every sense.
TEST(WithoutASoundCard, ReceiveKeepsAlsaLibQuiet)
{
    const std::string target = (std::filesystem::temp_directory_path() / "ferrowick-quiet-receive.mid").string();
    const Outcome outcome = runProgram(FERROWICK_CLI, {"receive", "--backend", "simulated", "--in", "0", "-o", target});
    std::filesystem::remove(target);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("ALSA lib"), std::string::npos) << outcome.err;
}

} // namespace
} // namespace ferrowick::testing
