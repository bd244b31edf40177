/*
 * Exercises the real transmitter against the simulated backend and compares the bytes captured at
 * output 0, the busy state, timing and debug text. Each test sets up the cable before it
 * constructs the transmitter, because the constructor already opens the port and sends a burst of
 * All Notes Off. Tests of later traffic cut that burst away with sentAfterBurst.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/diagnostics/DebugCapture.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "sysex.h"

using namespace portlayer;
using namespace portlayer::simulated;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

// B0 7B 00 ... BF 7B 00, then B0 7B 00 once more.
Bytes allNotesOffBurst()
{
    // Sixteen channels and one repeat make 17 messages of 3 bytes, 51 in all; sentAfterBurst
    // relies on that length.
    Bytes burst;
    for (int channel = 0; channel < 16; ++channel)
        burst.insert(burst.end(), {static_cast<std::uint8_t>(0xB0 + channel), 0x7B, 0x00});
    burst.insert(burst.end(), {0xB0, 0x7B, 0x00});
    return burst;
}

buffer asBuffer(const Bytes& bytes)
{
    return buffer(bytes.begin(), bytes.end());
}

// The offset is the pause in whole seconds that sendEvents waits for this event.
midi::event asEvent(const Bytes& bytes, std::uint32_t pauseSeconds)
{
    midi::event event(bytes.begin(), bytes.end());
    event.setOffset(pauseSeconds);
    return event;
}

Bytes sentAfterBurst()
{
    Bytes sent = install().sentBytes(0);
    // The minimum keeps the start within range: if fewer than 51 bytes were captured, the result
    // is empty.
    return Bytes(sent.begin() + std::min<std::size_t>(sent.size(), 51), sent.end());
}

TEST(Transmitter, OpeningSilencesAllSixteenChannels)
{
    installLoopback();
    const auto start = Clock::now();
    ZKMidiInterfaceTransmitter transmitter(0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_TRUE(transmitter.isOpen());
    EXPECT_FALSE(transmitter.isBusy());
    EXPECT_EQ(install().sentBytes(0), allNotesOffBurst());
    EXPECT_EQ(install().sentMessages(0).size(), 17u);
}

class TransmitterSendTest : public ::testing::TestWithParam<std::size_t> {};

// The send returns only once the port has let go: at the wire rate a long
// message needs release attempts after a pause, a tiny one many quick ones.
TEST_P(TransmitterSendTest, ReturnsOnlyWhenEveryByteHasLeft)
{
    installLoopback(kWireBytesPerSecond);
    ZKMidiInterfaceTransmitter transmitter(0);
    // makeSysex needs at least 2 bytes, so size 1 is served by a lone F0.
    const Bytes message = GetParam() == 1 ? Bytes{0xF0} : makeSysex(GetParam());

    // Capture begins after construction, so messages from opening the port stay out of the text.
    diagnostics::testing::DebugCapture debug;
    transmitter.sendMessage(asBuffer(message));
    const std::string diagnostics = debug.take();

    EXPECT_EQ(sentAfterBurst(), message);
    EXPECT_FALSE(transmitter.isBusy());
    // Among the sizes used, only 1000 reaches this check; for 1 and 2 the diagnostics are left
    // open.
    if (message.size() >= 100) {
        EXPECT_NE(diagnostics.find("midiOutLongMsg() - Asynchron!!!\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(TransmitterSizes, TransmitterSendTest, ::testing::Values(1, 2, 1000));

// A cable ten times faster than the wire: MOM_DONE comes long before the
// release attempt that follows the retry pause.
TEST(Transmitter, DoneReportClearsBusyWhileTheSendStillPauses)
{
    installLoopback(10 * kWireBytesPerSecond);
    ZKMidiInterfaceTransmitter transmitter(0);
    const buffer message = asBuffer(makeSysex(3000)); // 0.1 s here, 1 s retry pause
    std::atomic<bool> returned{false};
    // sendMessage blocks through its retry pause, so it needs its own thread for the busy state to
    // be watched meanwhile.
    std::thread sender([&] {
        transmitter.sendMessage(message);
        returned = true;
    });

    bool sawBusy = false;
    // The burst accounts for 17 messages, so the count reaches 18 when this one is captured. Busy
    // is sampled until then.
    while (install().sentMessages(0).size() < 18) {
        sawBusy = sawBusy || transmitter.isBusy();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The 500 ms limit leaves room for the 0.1 s transfer yet ends well within the 1 s pause, so
    // the sender must still be inside its call when returned is checked.
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (transmitter.isBusy() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(transmitter.isBusy());
    EXPECT_FALSE(returned) << "the send is still in its retry pause";
    // The thread must be joined before it goes out of scope, or its destructor ends the program.
    sender.join();
    EXPECT_FALSE(transmitter.isBusy());
}

TEST(Transmitter, SendEventsWaitsEachEventsPause)
{
    installLoopback(kInstant);
    ZKMidiInterfaceTransmitter transmitter(0);
    // Different lengths and seeds make a swapped or repeated event visible in the joined bytes;
    // only the second event carries a pause.
    const EventList events = {asEvent(makeSysex(10, 1), 0), asEvent(makeSysex(20, 2), 2)};
    const auto start = Clock::now();
    transmitter.sendEvents(events);
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(sentAfterBurst(), joined(makeSysex(10, 1), makeSysex(20, 2)));
    EXPECT_FALSE(transmitter.isBusy());
}

TEST(Transmitter, EmptyListSendsNothing)
{
    installLoopback(kInstant);
    ZKMidiInterfaceTransmitter transmitter(0);
    transmitter.sendEvents({});
    EXPECT_FALSE(transmitter.isBusy());
    EXPECT_TRUE(sentAfterBurst().empty());
}

TEST(Transmitter, PortThatDoesNotOpen)
{
    portlayer::simulated::Setup setup = loopbackSetup();
    setup.outputs[0].opens = false;
    install().configure(setup);
    ZKMidiInterfaceTransmitter transmitter(0);
    EXPECT_FALSE(transmitter.isOpen());
    transmitter.sendMessage(asBuffer(makeSysex(3000)));
    transmitter.sendEvents({asEvent(makeSysex(10), 0)});
    EXPECT_FALSE(transmitter.isBusy());
    // The whole capture is checked here, not the part after the burst: a port that failed to open
    // must not have sent even All Notes Off.
    EXPECT_TRUE(install().sentBytes(0).empty());
}

TEST(Transmitter, CompletionDiagnostics)
{
    installLoopback(kInstant);
    ZKMidiInterfaceTransmitter transmitter(0);
    // Any code outside the three named ones takes the default branch, which prints it in
    // hexadecimal: 970 becomes 3ca.
    const std::vector<std::pair<UINT, std::string>> cases = {
        {MOM_OPEN, "MOM_OPEN:\n"},
        {MOM_CLOSE, "MOM_CLOSE:\n"},
        {MOM_DONE, "MOM_DONE:\n"},
        {970, "DEFAULT: 3ca !!!\n"},
    };
    diagnostics::testing::DebugCapture debug;
    for (const auto& [message, text] : cases) {
        // The handler is called directly, without a port event behind it. Each take must yield
        // this call's text alone, so the captured text has to be emptied between rounds.
        transmitter.MidiCompletion(nullptr, message, 0, 0);
        EXPECT_EQ(debug.take(), "\t\t\tMidiCompletion - " + text);
    }
}

} // namespace
