// Ports that go away while open (unplugged, their program ended), on the
// simulated backend: the layer's contract, and what the transmitter and the
// receiver make of it.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "sysex.h"

using namespace portlayer;
using namespace portlayer::simulated;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The transmitter tests cut this many bytes off the front of what the backend recorded before they
// compare. Neither bytesSent() nor the removal count includes them: a port removed after 500 bytes
// has 551 on record.
constexpr std::size_t kAllNotesOffBytes = 51;

buffer asBuffer(const Bytes& bytes)
{
    return buffer(bytes.begin(), bytes.end());
}

// What a port reported, in order (message code, and for a header its count).
struct Reports {
    // Guards seen, which the port's callbacks add to while the test's own thread reads it.
    std::mutex mutex;
    std::vector<std::pair<UINT, DWORD>> seen;

    // The instance value handed over at open is the address of a Reports, which therefore has to
    // outlive the open port.
    static void out(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        reinterpret_cast<Reports*>(instance)->note(message, param1);
    }
    static void in(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        reinterpret_cast<Reports*>(instance)->note(message, param1);
    }
    void note(UINT message, DWORD_PTR param1)
    {
        // Only MOM_DONE and MIM_LONGDATA bring a header in param1. For the open and close messages
        // the pointer is never followed and the count is noted as 0.
        const auto* header = reinterpret_cast<const MIDIHDR*>(param1);
        const bool hasHeader = message == MOM_DONE || message == MIM_LONGDATA;
        std::lock_guard lock(mutex);
        seen.emplace_back(message, hasHeader ? header->dwBytesRecorded.load() : 0);
    }
    // Hands out a copy and does not empty the list, so a later call still holds the earlier
    // reports: an unchanged size after closing means that nothing was added.
    std::vector<std::pair<UINT, DWORD>> taken()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// Both counts are bytes that pass through port 0 in that direction before it is removed. With the
// default the input stays, so an output test names only the first.
Setup loopbackRemoving(std::uint64_t outputAfter, std::uint64_t inputAfter = kNeverRemoved)
{
    Setup setup = loopbackSetup(kInstant);
    setup.outputs[0].removedAfter = outputAfter;
    setup.inputs[0].removedAfter = inputAfter;
    return setup;
}

// A message of 1000 bytes meets a port that goes after 300. Its header comes back with the 300
// bytes that went out, and only then is the close reported.
TEST(VanishingPort, OutputGivesBackTheMessageInFlightThenClosesAndRefusesAllButReleaseAndClose)
{
    SimulatedBackend& backend = install();
    backend.configure(loopbackRemoving(300));
    Reports reports;
    HMIDIOUT port = nullptr;
    ASSERT_EQ(midiOutOpen(&port, 0, reinterpret_cast<DWORD_PTR>(&Reports::out), reinterpret_cast<DWORD_PTR>(&reports),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    Bytes message = makeSysex(1000);
    MIDIHDR header;
    header.lpData = message.data();
    header.dwBufferLength = static_cast<DWORD>(message.size());
    ASSERT_EQ(midiOutPrepareHeader(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_TRUE(backend.waitIdle());

    EXPECT_EQ(reports.taken(), (std::vector<std::pair<UINT, DWORD>>{{MOM_OPEN, 0}, {MOM_DONE, 300}, {MOM_CLOSE, 0}}));
    EXPECT_EQ(backend.sentBytes(0), Bytes(message.begin(), message.begin() + 300));
    // The handle is still known but takes no new work. Unpreparing and closing have to succeed all
    // the same, or the caller could not release its header and handle in the usual order.
    EXPECT_EQ(midiOutShortMsg(port, 0x7BB0), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiOutPrepareHeader(port, &header, MIDIHDR_SIZE), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiOutUnprepareHeader(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(port), MMSYSERR_NOERROR);
    EXPECT_EQ(reports.taken().size(), 3u) << "no second MOM_CLOSE";
    // The removal concerns the device and not just the old handle: opening port 0 anew is refused
    // as well.
    HMIDIOUT again = nullptr;
    EXPECT_EQ(midiOutOpen(&again, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
}

// Of two 100-byte messages only 150 bytes arrive. The first buffer comes back with 100, the second
// with the 50 received before the removal, and both come before MIM_CLOSE.
TEST(VanishingPort, InputGivesBackItsBuffersThenClosesAndRefusesAllButReleaseAndClose)
{
    SimulatedBackend& backend = install();
    backend.configure(loopbackRemoving(kNeverRemoved, 150));
    Reports reports;
    HMIDIIN port = nullptr;
    ASSERT_EQ(midiInOpen(&port, 0, reinterpret_cast<DWORD_PTR>(&Reports::in), reinterpret_cast<DWORD_PTR>(&reports),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Each buffer has ten times the room of a message, so it comes back at a message's end or at
    // the removal, not because it is full.
    std::vector<std::uint8_t> memory[2] = {std::vector<std::uint8_t>(1000), std::vector<std::uint8_t>(1000)};
    MIDIHDR headers[2];
    for (int i = 0; i < 2; ++i) {
        headers[i].lpData = memory[i].data();
        headers[i].dwBufferLength = 1000;
        ASSERT_EQ(midiInPrepareHeader(port, &headers[i], MIDIHDR_SIZE), MMSYSERR_NOERROR);
        ASSERT_EQ(midiInAddBuffer(port, &headers[i], MIDIHDR_SIZE), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(midiInStart(port), MMSYSERR_NOERROR);
    backend.inject(0, joined(makeSysex(100), makeSysex(100, 2)));
    ASSERT_TRUE(backend.waitIdle());

    EXPECT_EQ(reports.taken(), (std::vector<std::pair<UINT, DWORD>>{
                                   {MIM_OPEN, 0}, {MIM_LONGDATA, 100}, {MIM_LONGDATA, 50}, {MIM_CLOSE, 0}}));
    EXPECT_EQ(midiInAddBuffer(port, &headers[0], MIDIHDR_SIZE), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiInStart(port), MMSYSERR_NODRIVER);
    // Even the reset is refused. It is not needed to get the buffers back, since the removal has
    // already returned both.
    EXPECT_EQ(midiInReset(port), MMSYSERR_NODRIVER);
    for (MIDIHDR& header : headers)
        EXPECT_EQ(midiInUnprepareHeader(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInClose(port), MMSYSERR_NOERROR);
    EXPECT_EQ(reports.taken().size(), 4u) << "no second MIM_CLOSE";
}

struct OutputGoneCase {
    const char* name;
    std::vector<std::size_t> messageSizes;
    // Serves both as the point of removal and as the bytesSent() expected afterwards.
    std::uint64_t removedAfter;
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const OutputGoneCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransmitterPortGone : public ::testing::TestWithParam<OutputGoneCase> {};

// The send ends where the port went, says how far it got, and sends
// nothing after.
TEST_P(TransmitterPortGone, EndsTheTransmissionAndSaysHowManyBytesWentOut)
{
    const OutputGoneCase& c = GetParam();
    // The backend is set up before the transmitter exists, because the transmitter's constructor
    // opens the port.
    install().configure(loopbackRemoving(c.removedAfter));
    ZKMidiInterfaceTransmitter transmitter(0);
    EventList events;
    Bytes all;
    for (std::size_t i = 0; i < c.messageSizes.size(); ++i) {
        const Bytes message = makeSysex(c.messageSizes[i], static_cast<std::uint8_t>(i));
        events.emplace_back(message.begin(), message.end());
        // Keeps the messages end to end, as the reference for what the port should have recorded.
        all.insert(all.end(), message.begin(), message.end());
    }

    EXPECT_FALSE(transmitter.sendEvents(events));

    EXPECT_TRUE(transmitter.hasFailed());
    EXPECT_TRUE(transmitter.portWentAway());
    EXPECT_FALSE(transmitter.isBusy());
    // With sizes 400, 400, 400 and a removal after 500, the first message and 100 bytes of the
    // second count. The text sets this against the sum of all sizes, 1,200.
    EXPECT_EQ(transmitter.bytesSent(), c.removedAfter);
    EXPECT_EQ(transmitter.failureText(), c.text);
    // A further install() gives the backend already in use with its record intact. Comparing up to
    // the end of that record also shows that nothing followed the removal.
    const Bytes sent = install().sentBytes(0);
    EXPECT_EQ(Bytes(sent.begin() + kAllNotesOffBytes, sent.end()),
              Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.removedAfter)));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Removals, TransmitterPortGone, ::testing::Values(
    OutputGoneCase{"InTheOnlyMessage", {131078}, 21042, "The output port went away after 21,042 of 131,078 bytes."},
    OutputGoneCase{"InTheSecondMessage", {400, 400, 400}, 500, "The output port went away after 500 of 1,200 bytes."},
    // The first message went whole; the port is gone when the second is prepared.
    OutputGoneCase{"BetweenTwoMessages", {400, 400}, 400, "The output port went away after 400 of 800 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TransmitterPortGone, AWholeSendReportsNoFailure)
{
    install().configure(loopbackSetup(kInstant));
    ZKMidiInterfaceTransmitter transmitter(0);
    EXPECT_TRUE(transmitter.sendMessage(asBuffer(makeSysex(1000))));
    EXPECT_FALSE(transmitter.hasFailed());
    EXPECT_EQ(transmitter.bytesSent(), 1000u);
    EXPECT_EQ(transmitter.failureText(), "");
}

TEST(PortThatDoesNotOpen, SaysWhyWithTheLayersText)
{
    portlayer::simulated::Setup setup = loopbackSetup(kInstant);
    // A refused open does not keep the objects from being built: they report isOpen() as false and
    // hold the reason as text.
    setup.outputs[0].opens = false;
    setup.inputs[0].opens = false;
    install().configure(setup);
    ZKMidiInterfaceTransmitter transmitter(0);
    ZKMidiInterfaceReceiver receiver(0);
    EXPECT_FALSE(transmitter.isOpen());
    EXPECT_FALSE(receiver.isOpen());
    EXPECT_EQ(transmitter.openFailureText(), "The MIDI port is already in use, perhaps by another program.");
    EXPECT_EQ(receiver.openFailureText(), "The MIDI port is already in use, perhaps by another program.");
    // A transmitter without a port can still be called; the send just returns false.
    EXPECT_FALSE(transmitter.sendMessage(asBuffer(makeSysex(10))));
}

class ReceiverPortGone : public ::testing::Test {
protected:
    void startRecording(std::uint64_t removedAfter)
    {
        install().configure(loopbackRemoving(kNeverRemoved, removedAfter));
        receiver = std::make_unique<ZKMidiInterfaceReceiver>(0);
        receiver->recordOn(list);
    }

    // Declared before the receiver and so destroyed after it, because the receiver fills this list
    // while it records.
    EventList list;
    std::unique_ptr<ZKMidiInterfaceReceiver> receiver;
};

// The messages that came whole are kept; the one cut by the removal counts
// as lost, and the receiver says the port went.
TEST_F(ReceiverPortGone, InTheMiddleOfADumpSaysSoAndKeepsWhatCameWhole)
{
    // Three messages of 300 bytes and a removal after 450: the first is whole, 150 bytes of the
    // second are discarded, and the third never arrives.
    startRecording(450);
    const Bytes first = makeSysex(300, 1);
    install().inject(0, joined(joined(first, makeSysex(300, 2)), makeSysex(300, 3)));
    ASSERT_TRUE(install().waitIdle());
    // True although the port went away, so the result alone does not tell a whole recording from a
    // cut one; hasFailed() does.
    EXPECT_TRUE(receiver->waitRecordOff(0));

    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Bytes(list[0].begin(), list[0].end()), first);
    EXPECT_TRUE(receiver->portWentAway());
    EXPECT_TRUE(receiver->hasFailed());
    EXPECT_EQ(receiver->discardedBytes(), 150u);
    EXPECT_EQ(receiver->failureText(), "The input port went away after 450 bytes had come in.");
}

TEST_F(ReceiverPortGone, BeforeAnyDataEndsTheWaitForData)
{
    // With a count of 0 no byte of the injected message reaches the receiver, and the failure text
    // takes its form without a number.
    startRecording(0);
    install().inject(0, makeSysex(100));
    ASSERT_TRUE(install().waitIdle());
    // A wait of a minute for the first data: it ends because the port went.
    EXPECT_FALSE(receiver->waitRecordOff(60));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(receiver->portWentAway());
    EXPECT_EQ(receiver->failureText(), "The input port went away before any data came in.");
}

} // namespace
