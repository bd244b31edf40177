// ferrowick-cli send as a user at a terminal meets it: the question before
// sending, a dump from standard input, and Ctrl-C during the send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/Subprocess.h"
#include "tests/cli/TerminalChild.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::ChildSetup;
using ::cli::testing::Outcome;
using ::cli::testing::runProgram;
using ::cli::testing::TerminalChild;

// Korvel preset messages: their dump type asks "Ready?" before sending.
const Bytes kPreset0{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};
const Bytes kPreset1{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0xF7};
// The sixth byte tells the three presets apart (0, 1, 2), and their data bytes differ as well.
const Bytes kPreset2{0xF0, 0x31, 0x00, 0x59, 0x00, 0x02, 0x44, 0xF7};

const std::vector<std::string> kToSimulatedKorvel{"--backend", "simulated", "--out", "0"};

// Builds the command line in a fixed order: the command, the file, the simulated port, then the
// extra options. With "-" as the file and "--yes" as the extra this gives: send - --backend
// simulated --out 0 --yes.
std::vector<std::string> sendArguments(const std::string& file, std::vector<std::string> more = {})
{
    std::vector<std::string> arguments{"send", file};
    arguments.insert(arguments.end(), kToSimulatedKorvel.begin(), kToSimulatedKorvel.end());
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The search is case-sensitive, and checks below rely on it: "Sent." is not found in "Not sent.",
// so one output cannot pass for both results.
bool shows(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class Send : public DocumentFixture {
protected:
    std::string presetsSyx() { return writeFile("presets.syx", concat({kPreset0, kPreset1})); }
};

struct AnswerCase {
    const char* name;
    std::string input; // what the user types, "" for the end of the input
    bool sent;
};

class SendAnswer : public Send, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SendAnswer, SendsOnEnterOrYAndOnNothingElse)
{
    const AnswerCase& c = GetParam();
    // --verbose shows the step "transmitting..." too.
    const Outcome outcome = runProgram(FERROWICK_CLI, sendArguments(presetsSyx(), {"--verbose"}), c.input);
    // A refused send ends with status 1, so a script can tell it from one that went out.
    EXPECT_EQ(outcome.status, c.sent ? 0 : 1) << outcome.out << outcome.err;
    EXPECT_TRUE(shows(outcome.out, "Ready?\nOn your Korvel please press")) << outcome.out;
    // Compared with c.sent rather than just expected, so a refusal also fails the test if
    // transmission began before the answer was judged.
    EXPECT_EQ(shows(outcome.out, "transmitting..."), c.sent) << outcome.out;
    EXPECT_EQ(shows(outcome.out, "\nSent.\n"), c.sent) << outcome.out;
    EXPECT_EQ(shows(outcome.out, "\nNot sent.\n"), !c.sent) << outcome.out;
}

// " Yes\r\n" shows that blanks, capitals and a carriage return around the word do not matter,
// while "yes please" shows that the whole line has to be the answer, not just its start.
INSTANTIATE_TEST_SUITE_P(Answers, SendAnswer,
                         ::testing::Values(AnswerCase{"Enter", "\n", true}, AnswerCase{"y", "y\n", true},
                                           AnswerCase{"Yes", " Yes\r\n", true}, AnswerCase{"n", "n\n", false},
                                           AnswerCase{"q", "q\n", false}, AnswerCase{"Sentence", "yes please\n", false},
                                           AnswerCase{"EndOfInput", "", false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(Send, YesSendsWithoutAsking)
{
    const Outcome outcome = runProgram(FERROWICK_CLI, sendArguments(presetsSyx(), {"-y"}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(shows(outcome.out, "Press Enter")) << outcome.out;
    EXPECT_TRUE(shows(outcome.out, "\nSent.\n")) << outcome.out;
}

// The dump fills standard input, so the answer must come from the terminal.
TEST_F(Send, FromStandardInputWithoutATerminalNeedsYes)
{
    // Copied by iterators because the dump holds zero bytes: taken as a C string it would end
    // after F0 31.
    const std::string dump(kPreset0.begin(), kPreset0.end());
    ChildSetup withoutTerminal;
    withoutTerminal.withoutTerminal = true;
    Outcome outcome = runProgram(FERROWICK_CLI, sendArguments("-"), dump, withoutTerminal);
    // Status 2, unlike the 1 of an answered "n": here the question could not be put at all.
    EXPECT_EQ(outcome.status, 2) << outcome.out << outcome.err;
    EXPECT_TRUE(shows(outcome.err, "no terminal to answer 'Ready?' on; give -y")) << outcome.err;
    EXPECT_FALSE(shows(outcome.out, "transmitting...")) << outcome.out;

    // Same dump and same lack of a terminal; only --yes differs, so it alone accounts for the
    // success.
    outcome = runProgram(FERROWICK_CLI, sendArguments("-", {"--yes"}), dump, withoutTerminal);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(shows(outcome.out, "\nSent.\n")) << outcome.out;
}

TEST_F(Send, FromStandardInputAsksOnTheTerminal)
{
    const std::string dump(kPreset0.begin(), kPreset0.end());
    // Each answer gets a child of its own, as a process reads its dump and asks only once.
    for (const auto& [typed, sent] : {std::pair{"n\n", false}, std::pair{"\n", true}}) {
        TerminalChild child(FERROWICK_CLI, sendArguments("-"), dump);
        ASSERT_TRUE(child.started());
        // The answer is typed only after the prompt has appeared, so it is a reply to the question
        // and not input that was waiting beforehand.
        ASSERT_TRUE(child.waitFor("when the instrument is ready")) << child.shown();
        child.type(typed);
        const Outcome outcome = child.finish();
        EXPECT_EQ(outcome.status, sent ? 0 : 1) << outcome.out << outcome.err;
        EXPECT_EQ(shows(outcome.out, "Sent."), sent) << outcome.out;
        EXPECT_EQ(shows(outcome.out, "Not sent."), !sent) << outcome.out;
    }
}

// A pause (in MIDI file ticks: 48 a second at division 24) as a variable-length number.
Bytes delta(std::uint32_t seconds)
{
    // For 600 seconds this is 28,800 ticks. The low seven bits are 0, giving the last byte 00; the
    // next seven give 0xE1 and the remaining 1 gives 0x81, so the result is 81 E1 00. Zero seconds
    // skips the loop and yields the single byte 00.
    std::uint32_t ticks = seconds * 48;
    Bytes bytes{static_cast<std::uint8_t>(ticks & 0x7F)};
    // Seven bits go in front at each turn, highest group first in the end. The 0x80 flag marks
    // that another byte follows, so only the byte made before the loop goes without it.
    while ((ticks >>= 7) != 0)
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (ticks & 0x7F)));
    return bytes;
}

TEST_F(Send, CtrlCStopsAfterTheMessageOnItsWayAndSaysHowManyWent)
{
    // The second message waits ten minutes: only the stop can end the send in time.
    const Bytes second = sysexEvent(0, kPreset1);
    // Drops the event's own one-byte pause of 0, so that the longer one from delta() can take its
    // place in the track.
    const Bytes afterTheDelta(second.begin() + 1, second.end());
    const Bytes track =
        concat({sysexEvent(0, kPreset0), delta(600), afterTheDelta, sysexEvent(0, kPreset2), kEndOfTrack});
    const std::string file = writeFile("slow.mid", midiFile(0, 1, track));
    TerminalChild child(FERROWICK_CLI, sendArguments(file, {"-y"}));
    ASSERT_TRUE(child.started());
    // This progress text proves that the first message has gone and the long pause has begun. An
    // interrupt sent earlier could arrive before anything was transmitted, and the count of 1
    // below would not hold.
    ASSERT_TRUE(child.waitFor("1 of 3 messages, about 10 min left")) << child.shown();
    child.interrupt();
    const Outcome outcome = child.finish();
    // Without this check, a child ended by the time limit could be mistaken for one that stopped
    // on request.
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_TRUE(shows(outcome.out, "Stopping after the message on its way")) << outcome.out;
    EXPECT_TRUE(shows(outcome.err, "Stopped after 1 of 3 messages")) << outcome.err;
    EXPECT_FALSE(shows(outcome.out, "Sent.")) << outcome.out;
}

} // namespace
} // namespace ferrowick::testing
