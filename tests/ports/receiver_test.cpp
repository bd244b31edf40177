#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/diagnostics/DebugCapture.h"
#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "sysex.h"

using namespace portlayer;
using namespace portlayer::simulated;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kLongestMessage = ZKMidiInterfaceReceiver::kLongestMessage;

Bytes bytesOf(const midi::event& event)
{
    return Bytes(event.begin(), event.end());
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A receiver recording from input 0 of a loopback at `bytesPerSecond`.
class ReceiverTest : public ::testing::Test {
protected:
    SimulatedBackend& backend() { return install(); }

    void startRecording(std::uint32_t bytesPerSecond = kInstant, bool inputOpens = true)
    {
        portlayer::simulated::Setup setup = loopbackSetup(bytesPerSecond);
        setup.inputs[0].opens = inputOpens;
        backend().configure(setup);
        receiver = std::make_unique<ZKMidiInterfaceReceiver>(0);
        receiver->recordOn(list);
    }

    void waitUntilReceived()
    {
        while (!receiver->hasReceived())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    EventList list;
    std::unique_ptr<ZKMidiInterfaceReceiver> receiver;
};

TEST_F(ReceiverTest, TwoMessagesInARow)
{
    startRecording();
    const Bytes first = makeSysex(100, 1);
    const Bytes second = makeSysex(7, 2);
    backend().inject(0, joined(first, second));
    ASSERT_TRUE(backend().waitIdle());

    EXPECT_TRUE(receiver->hasReceived());
    EXPECT_TRUE(receiver->waitRecordOff(0));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(bytesOf(list[0]), first);
    EXPECT_EQ(bytesOf(list[1]), second);
    EXPECT_EQ(list[0].offset(), 0);
    EXPECT_EQ(list[1].offset(), 0);
    EXPECT_EQ(receiver->discardedBytes(), 0u);
    EXPECT_EQ(receiver->bytesReceived(), first.size() + second.size());
}

struct SizeCase {
    std::string name;
    std::size_t length;
    bool recorded;
    std::uint32_t bytesPerSecond = kInstant;
};

void PrintTo(const SizeCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ReceiverSizeTest : public ReceiverTest, public ::testing::WithParamInterface<SizeCase> {};

// A message spans record buffers up to the longest message; a longer one is
// dropped with the rest of it, and what follows is still recorded.
TEST_P(ReceiverSizeTest, LongestMessageIsRecordedAndLongerOnesDropped)
{
    startRecording(GetParam().bytesPerSecond);
    const Bytes message = makeSysex(GetParam().length, 3);
    const Bytes follower = makeSysex(50, 4);
    backend().inject(0, joined(message, follower), GetParam().bytesPerSecond);
    waitUntilReceived();
    EXPECT_TRUE(receiver->waitRecordOff(0));

    EventList expected;
    if (GetParam().recorded)
        expected.emplace_back(message.begin(), message.end());
    expected.emplace_back(follower.begin(), follower.end());
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(bytesOf(list[i]), bytesOf(expected[i])) << "event " << i;
    EXPECT_EQ(receiver->discardedBytes(), GetParam().recorded ? 0u : message.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ReceiverSizes, ReceiverSizeTest,
                         ::testing::Values(SizeCase{"ExactlyOneBuffer", ZKMidiInterfaceReceiver::kRecordBufferSize, true},
                                           SizeCase{"TheLongest", kLongestMessage, true},
                                           SizeCase{"OneByteMore", kLongestMessage + 1, false},
                                           SizeCase{"FarLonger", 2 * kLongestMessage + 1000, false},
                                           // Buffers change hands while the bytes still arrive.
                                           SizeCase{"OneByteMoreArrivingForASecond", kLongestMessage + 1, false,
                                                    300'000}),
                         [](const auto& info) { return info.param.name; });
// clang-format on

TEST_F(ReceiverTest, NothingCame)
{
    startRecording();
    EXPECT_FALSE(receiver->hasReceived());
    EXPECT_FALSE(receiver->waitRecordOff(0));
    EXPECT_TRUE(list.empty());
}

// At the wire rate the message is still arriving when the wait begins.
TEST_F(ReceiverTest, WaitKeepsWatchingWhileAMessageArrives)
{
    startRecording(kWireBytesPerSecond);
    const Bytes message = makeSysex(4000); // 1.3 s on the wire
    backend().inject(0, message, kWireBytesPerSecond);
    waitUntilReceived();
    EXPECT_TRUE(receiver->waitRecordOff(0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(bytesOf(list[0]), message);
}

TEST_F(ReceiverTest, MessageCutByTheResetIsDroppedAndCounted)
{
    startRecording(kWireBytesPerSecond);
    backend().inject(0, makeSysex(3000), kWireBytesPerSecond);
    waitUntilReceived();
    receiver->resetInput();
    EXPECT_TRUE(list.empty());
    EXPECT_GT(receiver->discardedBytes(), 0u);
    EXPECT_LT(receiver->discardedBytes(), 3000u);
}

// A SysEx broken off by the next status byte comes back without its F7.
TEST_F(ReceiverTest, UnfinishedMessageIsDroppedAndWhatFollowsRecorded)
{
    startRecording();
    const Bytes message = makeSysex(20);
    backend().inject(0, joined({0xF0, 0x01, 0x02, 0x90, 0x40, 0x7F}, joined(message, {0xF0, 0x05, 0x06})));
    ASSERT_TRUE(backend().waitIdle());
    receiver->resetInput();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(bytesOf(list[0]), message);
    EXPECT_EQ(receiver->discardedBytes(), 6u) << "3 before the note, 3 cut by the reset";
}

// A burst of dumps with no pause between them, all at once, into a port
// that keeps nothing while no buffer is queued (as a driver without a
// FIFO): the queued buffers take every message, spanning buffers where a
// message is longer than one.
TEST_F(ReceiverTest, BackToBackDumpsAreAllKept)
{
    portlayer::simulated::Setup setup = loopbackSetup(kInstant);
    setup.inputs[0].fifoBytes = 0;
    backend().configure(setup);
    receiver = std::make_unique<ZKMidiInterfaceReceiver>(0);
    receiver->recordOn(list);
    Bytes burst;
    EventList sent;
    for (int dump = 0; dump < 3; ++dump) {
        for (const std::size_t length : {131078u, 300u, 70000u, 9u, 65536u}) {
            const Bytes message = makeSysex(length, static_cast<std::uint8_t>(dump));
            sent.emplace_back(message.begin(), message.end());
            burst.insert(burst.end(), message.begin(), message.end());
        }
    }
    backend().inject(0, burst);
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_TRUE(receiver->waitRecordOff(0));
    ASSERT_EQ(list.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(bytesOf(list[i]), bytesOf(sent[i])) << "message " << i;
    EXPECT_EQ(receiver->discardedBytes(), 0u);
    EXPECT_FALSE(receiver->inputLost());
}

// A merge box put a Note On into the dump: the status byte ends the message
// there. The first 100 bytes are a message cut short, and the F7 that still
// comes is a byte without a start; neither is taken for a whole message.
TEST_F(ReceiverTest, AStatusByteInsideAMessageCutsIt)
{
    Bytes message = makeSysex(200);
    message[100] = 0x90;
    const Bytes next = makeSysex(30, 2);
    startRecording();
    backend().inject(0, joined(message, next));
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_TRUE(receiver->waitRecordOff(0));

    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(bytesOf(list[0]), next);
    EXPECT_EQ(receiver->discardedBytes(), 100u + 1u);
    EXPECT_EQ(receiver->bytesWithoutStart(), 1u);
}

// A port that lost input (an overflowing driver) says so; what was
// recorded is then not the whole dump, and recording goes on.
TEST_F(ReceiverTest, LostInputIsKnownUntilTheNextRecording)
{
    startRecording();
    receiver->MidiReception(nullptr, MIM_ERROR, 0, 0);
    EXPECT_TRUE(receiver->inputLost());

    const Bytes message = makeSysex(20);
    backend().inject(0, message);
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_TRUE(receiver->waitRecordOff(0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(bytesOf(list[0]), message);
    EXPECT_TRUE(receiver->inputLost());

    receiver->recordOn(list);
    EXPECT_FALSE(receiver->inputLost());
}

// Bytes outside a message count as lost: a dump that was already arriving
// when input started, and stray bytes.
TEST_F(ReceiverTest, TailOfAMessageBegunBeforeInputStartedIsCountedAsLost)
{
    backend().configure(loopbackSetup(kInstant));
    receiver = std::make_unique<ZKMidiInterfaceReceiver>(0);
    const Bytes first = makeSysex(40, 1);
    // The port is open but input has not started: the start is dropped.
    backend().inject(0, Bytes(first.begin(), first.begin() + 15));
    ASSERT_TRUE(backend().waitIdle());
    receiver->recordOn(list);
    const Bytes second = makeSysex(30, 2);
    const Bytes stray = {0x01, 0x02, 0xF7};
    backend().inject(0, joined(joined(Bytes(first.begin() + 15, first.end()), second), stray));
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_TRUE(receiver->waitRecordOff(0));

    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(bytesOf(list[0]), second);
    EXPECT_EQ(receiver->discardedBytes(), 25u + 3u);
    EXPECT_EQ(receiver->bytesWithoutStart(), 25u + 3u);
    EXPECT_FALSE(receiver->lateData());
}

// The rest of a message longer than the longest has no F0 of its own,
// but its start was there.
TEST_F(ReceiverTest, RestOfAnOverlongMessageIsNotTakenForAMissingStart)
{
    startRecording();
    backend().inject(0, makeSysex(kLongestMessage + 100));
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_TRUE(receiver->waitRecordOff(0));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(receiver->discardedBytes(), kLongestMessage + 100);
    EXPECT_EQ(receiver->bytesWithoutStart(), 0u);
}

struct PauseCase {
    const char* name;
    std::chrono::milliseconds pause;
    std::chrono::milliseconds quietWindow;
    bool secondRecorded;
};

void PrintTo(const PauseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReceiverPauseTest : public ReceiverTest, public ::testing::WithParamInterface<PauseCase> {};

// A sender that pauses between two messages. The default quiet window ends
// the reception in the pause; the watch that follows catches the second
// message for 2 s more, and it counts as lost, not dropped in silence. A
// longer window takes it in.
TEST_P(ReceiverPauseTest, DataAfterTheEndIsCountedAsLost)
{
    startRecording();
    receiver->setQuietWindow(GetParam().quietWindow);
    const Bytes first = makeSysex(200, 1);
    const Bytes second = makeSysex(200, 2);
    backend().inject(0, first);
    ASSERT_TRUE(backend().waitIdle());
    std::thread instrument([&] {
        std::this_thread::sleep_for(GetParam().pause);
        backend().inject(0, second);
    });
    EXPECT_TRUE(receiver->waitRecordOff(0));
    instrument.join();

    if (GetParam().secondRecorded) {
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(bytesOf(list[1]), second);
        EXPECT_EQ(receiver->discardedBytes(), 0u);
        EXPECT_FALSE(receiver->lateData());
    } else {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(receiver->discardedBytes(), second.size());
        EXPECT_TRUE(receiver->lateData());
    }
    EXPECT_EQ(bytesOf(list[0]), first);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pauses, ReceiverPauseTest,
                         ::testing::Values(PauseCase{"DefaultWindow", 700ms, ZKMidiInterfaceReceiver::kDefaultQuietWindow, false},
                                           // Still within the watch that follows the end.
                                           PauseCase{"OneSecond", 1000ms, ZKMidiInterfaceReceiver::kDefaultQuietWindow, false},
                                           PauseCase{"NearlyTwoSeconds", 1900ms, ZKMidiInterfaceReceiver::kDefaultQuietWindow, false},
                                           PauseCase{"TwoSecondWindow", 700ms, std::chrono::seconds(2), true}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A pause longer than the quiet window and the watch together cannot be
// seen: the reception has ended before the rest comes, after watching for
// the whole of both.
TEST_F(ReceiverTest, APauseLongerThanTheWatchEndsTheReceptionFirst)
{
    startRecording();
    backend().inject(0, makeSysex(200, 1));
    ASSERT_TRUE(backend().waitIdle());
    const auto lastData = std::chrono::steady_clock::now();
    EXPECT_TRUE(receiver->waitRecordOff(0));
    EXPECT_GE(std::chrono::steady_clock::now() - lastData,
              ZKMidiInterfaceReceiver::kDefaultQuietWindow + ZKMidiInterfaceReceiver::kLateDataWatch);
    backend().inject(0, makeSysex(200, 2)); // 3 s after the first, say
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(receiver->lateData());
}

TEST_F(ReceiverTest, EmptyBuffersAreReleasedAfterTheReset)
{
    startRecording();
    backend().inject(0, makeSysex(10));
    ASSERT_TRUE(backend().waitIdle());
    diagnostics::testing::DebugCapture debug;
    EXPECT_TRUE(receiver->waitRecordOff(0));
    const std::string diagnostics = debug.take();
    EXPECT_EQ(occurrences(diagnostics, "MIM_LONGDATA:\n\t\t\trecordedBytes: 0\n\t\t\tno add!\n"),
              static_cast<std::size_t>(ZKMidiInterfaceReceiver::kRecordBufferCount))
        << diagnostics;
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ReceiverTest, RealTimeAndShortMessagesAloneAreNotReceived)
{
    startRecording();
    Bytes noise(100, 0xFE);
    noise.insert(noise.end(), 100, 0xF8);
    noise.insert(noise.end(), {0x90, 0x40, 0x7F, 0xB0, 0x7B, 0x00});
    backend().inject(0, noise);
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_FALSE(receiver->hasReceived());
    EXPECT_FALSE(receiver->waitRecordOff(0));
    EXPECT_TRUE(list.empty());
}

TEST_F(ReceiverTest, RecordOnEmptiesTheList)
{
    list = {midi::event(), midi::event()};
    startRecording();
    EXPECT_TRUE(list.empty());
}

TEST_F(ReceiverTest, PortThatDoesNotOpen)
{
    startRecording(kInstant, false);
    EXPECT_FALSE(receiver->isOpen());
    backend().inject(0, makeSysex(10));
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_FALSE(receiver->hasReceived());
    EXPECT_FALSE(receiver->waitRecordOff(0));
    EXPECT_TRUE(list.empty());
}

TEST_F(ReceiverTest, BytesReceivedGrowsWhileAMessageArrives)
{
    startRecording(kWireBytesPerSecond);
    const Bytes first = makeSysex(100, 1);
    const Bytes second = makeSysex(1500, 2); // 0.5 s on the wire
    backend().inject(0, first);
    backend().inject(0, second, kWireBytesPerSecond);

    std::uint64_t previous = 0;
    bool sawPartial = false;
    while (receiver->bytesReceived() < first.size() + second.size()) {
        const std::uint64_t now = receiver->bytesReceived();
        EXPECT_GE(now, previous);
        sawPartial = sawPartial || (now > first.size() && now < first.size() + second.size());
        previous = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(sawPartial);
    EXPECT_TRUE(receiver->waitRecordOff(0));
    EXPECT_EQ(receiver->bytesReceived(), first.size() + second.size());
}

TEST_F(ReceiverTest, ReceptionDiagnostics)
{
    startRecording();
    const std::vector<std::pair<UINT, std::string>> cases = {
        {MIM_OPEN, "MIM_OPEN:\n"},  {MIM_CLOSE, "MIM_CLOSE:\n"},       {MIM_DATA, ""},
        {MIM_ERROR, "MIM_ERROR\n"}, {MIM_MOREDATA, "MIM_MOREDATA:\n"}, {0x3CD, "DEFAULT: 3cd !!!\n"},
    };
    diagnostics::testing::DebugCapture debug;
    for (const auto& [message, text] : cases) {
        receiver->MidiReception(nullptr, message, 0, 0);
        EXPECT_EQ(debug.take(), text);
    }
}

// Loopwarden's way: receiver, then transmitter, whose All Notes Off burst
// comes back before input starts; then the message over the cable.
TEST(ReceiverOverCable, RecordsWhatTheTransmitterSends)
{
    install().configure(loopbackSetup(kInstant));
    ZKMidiInterfaceReceiver receiver(0);
    ZKMidiInterfaceTransmitter transmitter(0);
    EventList list;
    receiver.recordOn(list);
    const Bytes message = makeSysex(131078);
    transmitter.sendMessage(buffer(message.begin(), message.end()));
    EXPECT_TRUE(receiver.waitRecordOff(0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(bytesOf(list[0]), message);
}

} // namespace
