/*
 * Runs whole loopback tests over a simulated MIDI backend and checks what the view recorded:
 * verdicts, status lines and progress positions. An Interface describes the cable and ports,
 * setupFor turns it into a backend setup, and the backend has to be configured before a test
 * starts. runOnce then drives one test to its verdict and checks that everything is idle again;
 * the fault table and most single tests go through it. One test leaves the ports out and hands a
 * recording built by hand straight to judgeRecording.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopwarden/HeadlessView.h"
#include "loopwarden/LoopbackTest.h"
#include "loopwarden/verdict.h"
#include "ports/layer/simulated/SimulatedBackend.h"

using namespace loopwarden;
namespace sim = portlayer::simulated;
using sim::Fault;

namespace {

const char* const kPassedCaption = "No Problems with Brelkin SysEx Dumps";
const char* const kFailedCaption = "Problems with Brelkin SysEx Dumps";

// One interface under test: output "Loop Out" cabled (or not) to input "Loop In".
struct Interface {
    // The defaults describe a working, cabled interface, so {} is the clean case and a test names
    // only what differs, as in {.cabled = false}.
    bool outputOpens = true;
    bool inputOpens = true;
    bool cabled = true;
    std::uint32_t rate = sim::kInstant;
    std::vector<Fault> faults{};
    std::uint64_t outputRemovedAfter = sim::kNeverRemoved;
    std::uint64_t inputRemovedAfter = sim::kNeverRemoved;
    std::chrono::milliseconds replayAfter{0};
};

sim::Setup setupFor(const Interface& interface)
{
    // There is one port on each side, so the cable joins output 0 to input 0. Without a cable both
    // ports still exist and open, but nothing sent comes back.
    sim::Setup setup;
    setup.outputs.push_back({"Loop Out", interface.outputOpens, true, interface.outputRemovedAfter});
    setup.inputs.push_back({"Loop In", interface.inputOpens, true, interface.inputRemovedAfter});
    if (interface.cabled)
        setup.cables.push_back({0, 0, interface.rate, interface.faults, interface.replayAfter});
    return setup;
}

// The two numbers are the indexes of the output and the input port, followed by their names; the
// names turn up in the messages about ports that cannot be opened.
TestSettings loopSettings(bool random = false)
{
    return {0, 0, "Loop Out", "Loop In", random};
}

// The long messages that left output `port`, without the All Notes Off burst.
std::vector<std::vector<std::uint8_t>> sysexSent(sim::SimulatedBackend& backend, unsigned port)
{
    // All Notes Off consists of short control change messages, whose status bytes are B0 to BF, so
    // testing the first byte for F0 is enough to leave them out.
    std::vector<std::vector<std::uint8_t>> sysex;
    for (auto& message : backend.sentMessages(port))
        if (!message.empty() && message.front() == 0xF0)
            sysex.push_back(std::move(message));
    return sysex;
}

// The order of the members matters: test is built on view, so view has to be constructed first and
// destroyed last. Each test case gets a fresh view, and with it an empty record of verdicts and
// statuses.
class LoopbackTestRun : public testing::Test {
protected:
    sim::SimulatedBackend& backend = sim::install();
    HeadlessView view{loopSettings()};
    LoopbackTest test{view};

    // Runs one test to its verdict and checks the idle state it leaves.
    Verdict runOnce()
    {
        // Verdicts pile up in the view when a case runs more than one test, so the check is for
        // exactly one more than before.
        const std::size_t before = view.verdicts().size();
        // True means that the test ran to its end, not that it passed: a port that cannot be
        // opened also gives true here, with a failing verdict. A test already under way makes it
        // false.
        EXPECT_TRUE(test.run());
        const auto verdicts = view.verdicts();
        EXPECT_EQ(verdicts.size(), before + 1);
        EXPECT_TRUE(view.startTestEnabled());
        EXPECT_FALSE(view.progressVisible());
        EXPECT_EQ(view.statuses().back(), "");
        EXPECT_FALSE(test.isRunning());
        // The message, the transmitter and the receiver belong to a single run and must be gone
        // after it, whichever way it ended.
        EXPECT_EQ(test.m_message, nullptr);
        EXPECT_EQ(test.m_transmitter, nullptr);
        EXPECT_EQ(test.m_receiver, nullptr);
        // The EXPECT checks above do not stop the function, so the list may still be empty here,
        // and back() on an empty vector is undefined.
        return verdicts.empty() ? Verdict{} : verdicts.back();
    }

    bool sawStatus(const std::string& text) const
    {
        const auto statuses = view.statuses();
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
};

// One row of the table. The name becomes part of the test's name, so it may hold only letters and
// digits. Each entry of detailParts is a fragment that must occur in the verdict's detail; the
// rest of that text is left open.
struct FaultCase {
    const char* name;
    Interface interface;
    bool passes;
    std::vector<std::string> detailParts;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the fixture with the table, so each row runs as a test of its own with a new view and a
// new LoopbackTest.
class FaultMatrix : public LoopbackTestRun, public testing::WithParamInterface<FaultCase> {};

// Byte 65,541 is the last of group 16,383 (7F); the group after it starts with 00.
// clang-format off
const FaultCase kFaultCases[] = {
    {"CleanCable", {}, true, {"Sent 131,078 bytes, received 131,078 bytes.", "came back unchanged"}},
    {"EchoedTwice", {.faults = {Fault::sendTwice()}}, true,
     {"received 262,156 bytes", "came back unchanged", "1 further message was received and ignored."}},
    {"ActiveSensingInTheMiddle", {.faults = {Fault::insertBytes(65541, 0xFE, 3)}}, true, {"came back unchanged"}},
    {"ClockBytesNearTheStart", {.faults = {Fault::insertBytes(100, 0xF8, 10)}}, true, {"came back unchanged"}},
    {"DroppedByte", {.faults = {Fault::dropByte(65541)}}, false,
     {"received 131,077 bytes", "1 byte shorter (131,077 of 131,078 bytes)",
      "First difference at byte 65,541: expected 0x7F, received 0x00."}},
    {"AlteredFirstPatternByte", {.faults = {Fault::alterByte(6, 0x55)}}, false,
     {"came back changed", "First difference at byte 6: expected 0x00, received 0x55."}},
    {"AlteredMiddleByte", {.faults = {Fault::alterByte(65541, 0x55)}}, false,
     {"came back changed", "First difference at byte 65,541: expected 0x7F, received 0x55."}},
    {"AlteredLastPatternByte", {.faults = {Fault::alterByte(131076, 0x55)}}, false,
     {"came back changed", "First difference at byte 131,076: expected 0x7F, received 0x55."}},
    {"AddedDataByte", {.faults = {Fault::insertBytes(65541, 0x00)}}, false,
     {"1 byte longer (131,079 instead of 131,078 bytes)",
      "First difference at byte 65,541: expected 0x7F, received 0x00."}},
    {"CutMessage", {.faults = {Fault::cutAfter(100000)}}, false,
     {"received 100,000 bytes", "came back incomplete: 100,000 bytes arrived"}},
    {"ClosingF7Lost", {.faults = {Fault::alterByte(131077, 0x00)}}, false,
     {"came back incomplete: 131,078 bytes arrived"}},
    // Without its F0 the rest is a tail outside any message: counted, not
    // taken for silence.
    {"FirstByteDropped", {.faults = {Fault::dropByte(0)}}, false,
     {"received 131,077 bytes", "came back without its start (F0): 131,077 bytes arrived and were discarded."}},
    {"FirstByteAltered", {.faults = {Fault::alterByte(0, 0x31)}}, false,
     {"received 131,078 bytes", "came back without its start (F0): 131,078 bytes arrived and were discarded."}},
    // A note-on status: the data bytes become notes, only the F7 is left over.
    {"FirstByteAlteredToANoteOn", {.faults = {Fault::alterByte(0, 0x90)}}, false,
     {"received 1 byte.", "came back without its start (F0): 1 byte arrived and was discarded."}},
    {"NoCable", {.cabled = false}, false, {"received 0 bytes", "No data came back"}},
    // An interface that stores the message and sends it back as a burst.
    {"ReplayedAQuarterSecondAfterTheSend", {.replayAfter = std::chrono::milliseconds(250)}, true,
     {"came back unchanged"}},
    {"ReplayedNearlyTwoSecondsAfterTheSend", {.replayAfter = std::chrono::milliseconds(1800)}, true,
     {"came back unchanged"}},
    {"OutputPortCannotBeOpened", {.outputOpens = false}, false,
     {"The MIDI output port \"Loop Out\" could not be opened. The MIDI port is already in use"}},
    {"InputPortCannotBeOpened", {.inputOpens = false}, false,
     {"The MIDI input port \"Loop In\" could not be opened. The MIDI port is already in use"}},
    // The interface unplugged during the test: the ports say so, first.
    {"OutputPortGoesAway", {.outputRemovedAfter = 21042}, false,
     {"The output port went away after 21,042 of 131,078 bytes.\nThe message came back incomplete: 21,042 bytes",
      "\nReceived 21,042 bytes."}},
    // The input port also counts the 51 bytes of All Notes Off.
    {"InputPortGoesAway", {.inputRemovedAfter = 50051}, false,
     {"The input port went away after 50,000 bytes had come in.\nThe message came back incomplete: 50,000 bytes",
      "Sent 131,078 bytes, received 50,000 bytes."}},
};
// clang-format on

TEST_P(FaultMatrix, GivesTheVerdictAndSaysWhy)
{
    const FaultCase& c = GetParam();
    backend.configure(setupFor(c.interface));

    // For DroppedByte, byte 65,541 (7F) is missing and the 00 after it moves into its place. The
    // detail must therefore say 131,077 bytes, expected 0x7F, received 0x00.
    const Verdict verdict = runOnce();

    EXPECT_EQ(verdict.passed, c.passes);
    EXPECT_EQ(verdict.caption, c.passes ? kPassedCaption : kFailedCaption);
    EXPECT_EQ(verdict.text, c.passes ? "Now you can use the tested MIDI interface for updating Brelkin devices."
                                     : "Please you don't use the tested MIDI interface for updating Brelkin devices!");
    // These are EXPECT checks, so a single run lists every missing fragment, each with the full
    // detail beside it.
    for (const auto& part : c.detailParts)
        EXPECT_NE(verdict.detail.find(part), std::string::npos) << "missing: " << part << "\nin: " << verdict.detail;
    // With the output gone after 21,042 bytes, the detail must not claim that the whole message
    // was sent.
    if (c.interface.outputRemovedAfter != sim::kNeverRemoved) {
        EXPECT_EQ(verdict.detail.find("Sent 131,078 bytes"), std::string::npos) << verdict.detail;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(SimulatedInterfaces, FaultMatrix, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The input port said it lost data: the verdict says so and fails, even
// when the message itself came back whole.
TEST(Verdict, NamesALossThatThePortReported)
{
    // F0, 131,076 zero bytes and F7: the full length of a test message. The pattern does not
    // matter here, since the same bytes serve as sent and as received.
    buffer message(131078, 0x00);
    message.front() = 0xF0;
    message.back() = 0xF7;
    const EventList events{midi::event(message.begin(), message.end())};
    // The recording is without fault except for the last value, the reported loss, so nothing else
    // can make the verdict fail.
    const Recording recording{events, message.size(), 0, 0, std::nullopt, "", "", true};
    const Verdict verdict = judgeRecording(message, recording);
    EXPECT_FALSE(verdict.passed);
    // The fragment spans the line break on purpose: it also checks that the loss is named directly
    // before the result of the comparison.
    EXPECT_NE(verdict.detail.find("The MIDI input port reported that data was lost on the way in.\n"
                                  "The message came back unchanged."),
              std::string::npos)
        << verdict.detail;
}

TEST_F(LoopbackTestRun, StepsFollowOneAnotherInOrder)
{
    backend.configure(setupFor({}));
    ASSERT_TRUE(runOnce().passed);

    auto statuses = view.statuses();
    // Both workers report the start of the send; either may come first.
    const auto begin = std::find(statuses.begin(), statuses.end(), "begin transmitting");
    ASSERT_NE(begin, statuses.end());
    // Its place can change from run to run, so it is taken out and the rest compared in exact
    // order. Just one is removed; a second would stay in the list and fail the comparison.
    statuses.erase(begin);
    const std::vector<std::string> expected = {"initialize MIDI message",
                                               "initialize MIDI receiver",
                                               "initialize MIDI transmitter",
                                               "record on",
                                               "transmitting...",
                                               "waiting for record off...",
                                               "compare data",
                                               ""};
    EXPECT_EQ(statuses, expected);
    const auto positions = view.progressPositions();
    // An ASSERT, because front() and back() below need at least one position. The bar has to start
    // at 0 and be put back to 0 at the end.
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 0);
}

TEST_F(LoopbackTestRun, PortThatCannotBeOpenedEndsTheTestBeforeAnythingIsSent)
{
    backend.configure(setupFor({.outputOpens = false}));
    // A failing verdict is the expected result, and runOnce also checks that the test became idle
    // although it ended early.
    ASSERT_FALSE(runOnce().passed);
    EXPECT_FALSE(sawStatus("record on"));
    EXPECT_FALSE(sawStatus("transmitting..."));
    EXPECT_TRUE(backend.sentBytes(0).empty());

    // The other way round: the output could be opened this time, and still no byte may leave it
    // once the input has failed.
    backend.configure(setupFor({.inputOpens = false}));
    ASSERT_FALSE(runOnce().passed);
    EXPECT_TRUE(backend.sentBytes(0).empty());
}

TEST_F(LoopbackTestRun, RandomPatternsDifferFromTestToTest)
{
    backend.configure(setupFor({}));
    // The settings are changed in the view after test was built on it, and they hold for both runs
    // below.
    view.setSettings(loopSettings(true));

    ASSERT_TRUE(runOnce().passed);
    ASSERT_TRUE(runOnce().passed);

    // The backend is not configured again between the runs, so it holds the messages of both, in
    // the order in which they were sent.
    const auto sent = sysexSent(backend, 0);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& message : sent) {
        // Six fixed bytes (0 to 5), the pattern (6 to 131,076) and the closing F7 at 131,077 make
        // 131,078 bytes. Random patterns change neither the length nor the start.
        EXPECT_EQ(message.size(), 131078u);
        EXPECT_EQ(std::vector<std::uint8_t>(message.begin(), message.begin() + 6),
                  (std::vector<std::uint8_t>{0xF0, 0x31, 0x00, 0x00, 0x00, 0x00}));
    }
    // The first six bytes are the same in both, so a difference must lie in the pattern.
    EXPECT_NE(sent[0], sent[1]);
}

TEST_F(LoopbackTestRun, UsesTheSelectedOutputPort)
{
    // Only the second output is cabled to the input.
    sim::Setup setup;
    setup.outputs = {{"First Out"}, {"Second Out"}};
    setup.inputs = {{"Loop In"}};
    // The first two numbers are the output and the input: output 1 leads to input 0, and output 0
    // leads nowhere. A test that used output 0 in spite of the settings would get nothing back and
    // fail.
    setup.cables = {{1, 0, sim::kInstant, {}}};
    backend.configure(setup);
    view.setSettings({1, 0, "Second Out", "Loop In", false});

    EXPECT_TRUE(runOnce().passed);
    EXPECT_TRUE(sysexSent(backend, 0).empty());
    EXPECT_EQ(sysexSent(backend, 1).size(), 1u);
}

TEST_F(LoopbackTestRun, OnlyOneTestRunsAtATime)
{
    backend.configure(setupFor({}));

    // start() returns while the test is still running, so the two calls below meet a busy test and
    // must be refused, whether they would wait for the end or not.
    ASSERT_TRUE(test.start());
    EXPECT_FALSE(test.start());
    EXPECT_FALSE(test.run());

    // The limit turns a test that hangs into a failure instead of a wait without end. The steady
    // clock is used because changes to the system time do not move it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (test.isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(test.isRunning());
    // One verdict and one long message show that the refused calls left no trace.
    EXPECT_EQ(view.verdicts().size(), 1u);
    EXPECT_EQ(sysexSent(backend, 0).size(), 1u);
    EXPECT_TRUE(view.startTestEnabled());

    // Once it has ended, the next one starts.
    EXPECT_TRUE(runOnce().passed);
}

// The one run at MIDI speed (about 45 s): the bar fills while the message is
// on the wire, and the round trip is measured at about the wire rate.
TEST_F(LoopbackTestRun, CleanCableAtTheWireRatePasses)
{
    // The other tests take the instant rate; this one needs real time, because progress during the
    // send and throughput mean something only at a real speed.
    backend.configure(setupFor({.rate = sim::kWireBytesPerSecond}));

    const Verdict verdict = runOnce();
    EXPECT_TRUE(verdict.passed) << verdict.detail;

    const auto positions = view.progressPositions();
    const int highest = *std::max_element(positions.begin(), positions.end());
    EXPECT_GT(highest, 1500);
    EXPECT_LE(highest, 2500);
    // The last position is the return to 0, which would break the rising order, so both ends are
    // left out; those in between may repeat but not fall.
    EXPECT_TRUE(std::is_sorted(positions.begin() + 1, positions.end() - 1));

    const auto at = verdict.detail.find("Round-trip throughput: ");
    ASSERT_NE(at, std::string::npos) << verdict.detail;
    // The label searched for is 23 characters long, so this takes the five after it: "3,125"
    // becomes "3125" without its comma, and then the number 3125.
    std::string figure = verdict.detail.substr(at + 23, 5);
    figure.erase(std::remove(figure.begin(), figure.end(), ','), figure.end());
    const int rate = std::stoi(figure);
    // MIDI sends 31,250 bits a second and ten bits for each byte, which makes 3,125 bytes a
    // second. The bounds leave room on both sides for delays in timing.
    EXPECT_GT(rate, 2500);
    EXPECT_LT(rate, 3500);
}

} // namespace
