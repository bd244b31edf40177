// The ALSA backend against the real sequencer of the VM: Midi Through
// (which echoes what it gets) and the VirMIDI ports, whose raw devices let
// amidi stand in for an interface.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/layer/port_layer.h"
#include "tests/ports/header_contract.h"
#include "tests/vm/port_layer_probe.h"
#include "tests/vm/vm_helpers.h"

using namespace portlayer;
using namespace std::chrono_literals;
using vmtest::secondsSince;
using Clock = std::chrono::steady_clock;

namespace {

using vmtest::kWireBytesPerSecond;

bool sameBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::uint16_t outputPort(const char* name)
{
    const auto index = vmtest::findOutputPort(name);
    EXPECT_TRUE(index) << "no output port " << name;
    return index.value_or(0xFFFF);
}

std::uint16_t inputPort(const char* name)
{
    const auto index = vmtest::findInputPort(name);
    EXPECT_TRUE(index) << "no input port " << name;
    return index.value_or(0xFFFF);
}

} // namespace

TEST(VmPortLists, ShowMidiThroughAndTheVirmidiPortsByName)
{
    for (const char* name : {vmtest::kMidiThrough, vmtest::kVirmidi0, vmtest::kVirmidi1}) {
        EXPECT_TRUE(vmtest::findOutputPort(name)) << name;
        EXPECT_TRUE(vmtest::findInputPort(name)) << name;
    }
    // System's Timer and Announce ports are not MIDI ports for a user.
    EXPECT_FALSE(vmtest::findInputPort("Announce"));
    EXPECT_FALSE(vmtest::findOutputPort("Timer"));
    // In the order of the clients: Midi Through (14), then the VirMIDI ports.
    EXPECT_LT(vmtest::findOutputPort(vmtest::kMidiThrough), vmtest::findOutputPort(vmtest::kVirmidi0));
    EXPECT_LT(vmtest::findOutputPort(vmtest::kVirmidi0), vmtest::findOutputPort(vmtest::kVirmidi1));
}

// The list is taken again at every count, so that indexes stay put while a
// caller walks the list it counted.
TEST(VmPortLists, ANewClientShowsUpAtTheNextCountOnly)
{
    const UINT before = midiOutGetNumDevs();
    vmtest::BackgroundCommand dump("aseqdump", "aseqdump.txt");
    std::this_thread::sleep_for(1s); // aseqdump creates its client and port
    MIDIOUTCAPSA caps;
    EXPECT_EQ(midiOutGetDevCapsA(before, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

    // Its client number is the highest, so its port comes last.
    ASSERT_EQ(midiOutGetNumDevs(), before + 1);
    ASSERT_EQ(midiOutGetDevCapsA(before, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(vmtest::findOutputPort(vmtest::kMidiThrough), 0);

    // A user client's port works as an output like any other.
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, before, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR) << caps.szPname;
    EXPECT_EQ(midiOutShortMsg(out, 0x00403C90), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    const std::string dumped = dump.finish();
    EXPECT_NE(dumped.find("Note on"), std::string::npos) << dumped;
}

TEST(VmPortLists, OurOwnOpenPortsDoNotShowUp)
{
    const UINT outputs = midiOutGetNumDevs();
    const UINT inputs = midiInGetNumDevs();
    ZKMidiInterfaceReceiver receiver(inputPort(vmtest::kMidiThrough));
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, outputPort(vmtest::kVirmidi0), 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutGetNumDevs(), outputs);
    EXPECT_EQ(midiInGetNumDevs(), inputs);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

TEST(VmTransmitter, OpeningAPortPutsSeventeenAllNotesOffOnIt)
{
    const auto bytes = vmtest::rawBytesDuring(
        vmtest::kVirmidi0, [] { ZKMidiInterfaceTransmitter transmitter(outputPort(vmtest::kVirmidi0)); });
    std::vector<std::uint8_t> expected;
    for (unsigned channel : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 0u})
        expected.insert(expected.end(), {static_cast<std::uint8_t>(0xB0 | channel), 0x7B, 0x00});
    EXPECT_EQ(bytes, expected);
}

// The packed message holds the status in its low byte, then data 1 and 2;
// the status tells how many of the three bytes go out.
TEST(VmShortMessages, GoOutWithTheLengthTheirStatusGives)
{
    const DWORD messages[] = {
        0x00403C90, // Note On: 3 bytes
        0xAA0010C5, // Program Change: 2 bytes, the rest of the word ignored
        0x00007FD3, // Channel Pressure: 2 bytes
        0x007F7FE0, // Pitch Bend: 3 bytes
        0x000005F3, // Song Select: 2 bytes
        0x000000F8, // Timing Clock: 1 byte
    };
    const std::vector<std::uint8_t> expected = {0x90, 0x3C, 0x40, 0xC5, 0x10, 0xD3, 0x7F,
                                                0xE0, 0x7F, 0x7F, 0xF3, 0x05, 0xF8};
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, outputPort(vmtest::kVirmidi0), 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    const auto bytes = vmtest::rawBytesDuring(vmtest::kVirmidi0, [&] {
        for (DWORD message : messages)
            EXPECT_EQ(midiOutShortMsg(out, message), MMSYSERR_NOERROR);
        // No status byte, or one that belongs to a long message: refused.
        EXPECT_EQ(midiOutShortMsg(out, 0x00003C40), MMSYSERR_INVALPARAM);
        EXPECT_EQ(midiOutShortMsg(out, 0x000001F0), MMSYSERR_INVALPARAM);
    });
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

TEST(VmLoopback, A131078ByteSysexThroughMidiThroughArrivesWholeAtTheWireRate)
{
    const buffer message = vmtest::makeSysex(131078);
    EventList received;
    ZKMidiInterfaceReceiver receiver(inputPort(vmtest::kMidiThrough));
    receiver.recordOn(received);
    ZKMidiInterfaceTransmitter transmitter(outputPort(vmtest::kMidiThrough));

    const auto start = Clock::now();
    transmitter.sendMessage(message);
    const double seconds = secondsSince(start);
    std::printf("131,078 bytes sent in %.2f s (wire time %.2f s)\n", seconds, message.size() / kWireBytesPerSecond);

    EXPECT_GE(seconds, message.size() / kWireBytesPerSecond) << "faster than the wire";
    EXPECT_FALSE(transmitter.isBusy());
    EXPECT_TRUE(receiver.waitRecordOff(0));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), message.size());
    EXPECT_TRUE(sameBytes(received[0], message));
}

// amidi writes into a VirMIDI raw device as a program would write to an
// interface; the sequencer hands the bytes on in events of up to 256 bytes.
TEST(VmRawInput, SysexWrittenIntoAVirmidiRawDeviceArrivesWhole)
{
    struct Case {
        const char* what;
        std::vector<buffer> messages;
        bool asHexArgument; // amidi -S "F0 ..." rather than -s file.syx
    };
    const Case cases[] = {
        {"a short message as hex (-S)", {vmtest::makeSysex(12)}, true},
        {"a 20,000-byte file (-s)", {vmtest::makeSysex(20000)}, false},
        {"two messages in one file", {vmtest::makeSysex(3000, 2), vmtest::makeSysex(700, 3)}, false},
    };
    const std::string device = vmtest::rawDeviceOf(vmtest::kVirmidi1);
    ASSERT_FALSE(device.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes;
        for (const buffer& message : c.messages)
            bytes.insert(bytes.end(), message.begin(), message.end());

        EventList received;
        ZKMidiInterfaceReceiver receiver(inputPort(vmtest::kVirmidi1));
        receiver.recordOn(received);
        std::string command = "amidi -p " + device;
        if (c.asHexArgument) {
            command += " -S '";
            for (std::uint8_t byte : bytes) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X ", byte);
                command += hex;
            }
            command += "'";
        } else {
            vmtest::writeFile(vmtest::tempPath("input.syx"), bytes);
            command += " -s " + vmtest::tempPath("input.syx");
        }
        vmtest::runCommand(command);
        EXPECT_TRUE(receiver.waitRecordOff(2));
        ASSERT_EQ(received.size(), c.messages.size());
        for (std::size_t i = 0; i < received.size(); ++i)
            EXPECT_TRUE(sameBytes(received[i], c.messages[i])) << "message " << i;
    }
}

// A status byte inside a SysEx ends it on the wire; the sequencer's parser
// of the VirMIDI device ends the event there, without F7 (and drops the
// bytes it had not handed on yet). The note passes, and no buffer that
// comes back holds a whole message made of the pieces.
TEST(VmRawInput, AStatusByteInsideASysexLeavesNoWholeMessage)
{
    const std::string device = vmtest::rawDeviceOf(vmtest::kVirmidi1);
    ASSERT_FALSE(device.empty());
    const std::vector<std::uint8_t> sent = vmtest::sysexWithANoteAt(200, 100);
    vmtest::writeFile(vmtest::tempPath("cut.syx"), sent);
    vmtest::PortLayerProbe probe;
    probe.openInput(inputPort(vmtest::kVirmidi1));
    vmtest::runCommand("raw-midi-cable " + device + " --send " + vmtest::tempPath("cut.syx"));
    ASSERT_TRUE(probe.waitForReports(MIM_DATA, 1, 5000ms));
    EXPECT_EQ(probe.reportsOf(MIM_DATA)[0].param1, 0x90u | sent[101] << 8 | sent[102] << 16);
    // The closing F7 comes after every other byte: when it has been and
    // gone, so has all the rest.
    std::this_thread::sleep_for(300ms);
    for (const auto& buffer : probe.reportsOf(MIM_LONGDATA))
        EXPECT_FALSE(!buffer.recorded.empty() && buffer.recorded.front() == 0xF0 && buffer.recorded.back() == 0xF7)
            << "a whole message of " << buffer.recorded.size() << " bytes";
    EventList received;
    ZKMidiInterfaceReceiver receiver(inputPort(vmtest::kVirmidi1));
    ASSERT_TRUE(receiver.isOpen()) << receiver.openFailureText();
    receiver.recordOn(received);
    vmtest::runCommand("raw-midi-cable " + device + " --send " + vmtest::tempPath("cut.syx"));
    receiver.waitRecordOff(2); // false: no complete message came
    EXPECT_TRUE(received.empty()) << received.size() << " messages kept, the first of " << received.front().size()
                                  << " bytes";
}

// snd-serial-u16550 on qemu's looped-back second UART is a hardware-style
// port: the kernel's bridge to it buffers 4 KiB and drops what overflows,
// so a long message crosses it whole only when it is paced to the wire.
TEST(VmSerialMidi, APacedMessageCrossesTheLoopedBackUartWhole)
{
    const auto out = vmtest::findOutputPort(vmtest::kSerialMidi);
    const auto in = vmtest::findInputPort(vmtest::kSerialMidi);
    if (!out || !in)
        GTEST_SKIP() << "no serial MIDI port in this VM";
    const buffer message = vmtest::makeSysex(12500); // three times the bridge's buffer
    EventList received;
    ZKMidiInterfaceReceiver receiver(*in);
    receiver.recordOn(received);
    ZKMidiInterfaceTransmitter transmitter(*out);

    const auto start = Clock::now();
    transmitter.sendMessage(message);
    EXPECT_GE(secondsSince(start), message.size() / kWireBytesPerSecond);
    EXPECT_TRUE(receiver.waitRecordOff(1));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), message.size());
    EXPECT_TRUE(sameBytes(received[0], message));
}

// The receiver finds the end of the data by watching the recorded counts of
// its buffers; on the real sequencer they must grow while a message arrives.
class VmReceiverTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver = std::make_unique<ZKMidiInterfaceReceiver>(inputPort(vmtest::kMidiThrough));
        receiver->recordOn(received);
        transmitter = std::make_unique<ZKMidiInterfaceTransmitter>(outputPort(vmtest::kMidiThrough));
    }
    void TearDown() override
    {
        if (sender.joinable())
            sender.join();
    }
    // Sends in the background; returns when the send has started.
    void startSending(const buffer& message)
    {
        sendStart = Clock::now();
        sender = std::thread([this, &message] { transmitter->sendMessage(message); });
    }

    EventList received;
    std::unique_ptr<ZKMidiInterfaceReceiver> receiver;
    std::unique_ptr<ZKMidiInterfaceTransmitter> transmitter;
    std::thread sender;
    Clock::time_point sendStart;
};

TEST_F(VmReceiverTiming, WaitRecordOffWatchesUntilTheDataHasStopped)
{
    const buffer message = vmtest::makeSysex(12500); // 4 s on the wire
    startSending(message);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(receiver->hasReceived()) << "a message in progress must show";
    EXPECT_TRUE(receiver->waitRecordOff(0));
    const double returnedAfter = secondsSince(sendStart);
    std::printf("waitRecordOff returned %.2f s after the start of a %.2f s message\n", returnedAfter,
                message.size() / kWireBytesPerSecond);
    // One quiet window (0.3 s) and the reset pause (0.6 s) follow the last byte.
    EXPECT_GE(returnedAfter, message.size() / kWireBytesPerSecond + 0.9);
    EXPECT_LT(returnedAfter, message.size() / kWireBytesPerSecond + 10);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(sameBytes(received[0], message));
}

TEST_F(VmReceiverTiming, AMessageCutByTheResetIsDiscarded)
{
    const buffer message = vmtest::makeSysex(15625); // 5 s on the wire
    startSending(message);
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(receiver->hasReceived());
    receiver->resetInput();
    sender.join();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(received.empty());
    EXPECT_GT(receiver->discardedBytes(), 0u);
}

// The port layer's contracts that the receiver and transmitter rely on,
// checked on the real sequencer with the calls themselves.
// The same header contract as on the simulated cables.
TEST(VmHeaderContract, IsKeptOnMidiThrough)
{
    headercontract::expectCasesKept(outputPort(vmtest::kMidiThrough), inputPort(vmtest::kMidiThrough));
    headercontract::expectHeadersComeBackDone(outputPort(vmtest::kMidiThrough), inputPort(vmtest::kMidiThrough));
}

class VmPortLayer : public ::testing::Test {
protected:
    struct Report {
        UINT message;
        DWORD_PTR param1;
        DWORD recorded;
        std::thread::id thread;
        Clock::time_point when;
    };

    static void inCallback(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        reinterpret_cast<VmPortLayer*>(instance)->record(message, param1);
    }
    static void outCallback(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        reinterpret_cast<VmPortLayer*>(instance)->record(message, param1);
    }
    void record(UINT message, DWORD_PTR param1)
    {
        const bool longData = message == MIM_LONGDATA;
        const DWORD recorded = longData ? reinterpret_cast<MIDIHDR*>(param1)->dwBytesRecorded.load() : 0;
        std::lock_guard lock(mutex);
        reports.push_back({message, param1, recorded, std::this_thread::get_id(), Clock::now()});
    }
    std::vector<Report> reportsOf(UINT message)
    {
        std::lock_guard lock(mutex);
        std::vector<Report> found;
        std::copy_if(reports.begin(), reports.end(), std::back_inserter(found),
                     [message](const Report& r) { return r.message == message; });
        return found;
    }
    bool waitForReports(UINT message, std::size_t count, std::chrono::milliseconds limit)
    {
        const auto giveUp = Clock::now() + limit;
        while (reportsOf(message).size() < count && Clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        return reportsOf(message).size() >= count;
    }

    void openInput(const char* name)
    {
        ASSERT_EQ(midiInOpen(&in, inputPort(name), reinterpret_cast<DWORD_PTR>(&inCallback),
                             reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }
    void queue(MIDIHDR& header, std::vector<std::uint8_t>& storage)
    {
        header.lpData = storage.data();
        header.dwBufferLength = static_cast<DWORD>(storage.size());
        header.dwFlags = 0;
        ASSERT_EQ(midiInPrepareHeader(in, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
        ASSERT_EQ(midiInAddBuffer(in, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    }

    std::mutex mutex;
    std::vector<Report> reports;
    HMIDIIN in = nullptr;
    HMIDIOUT out = nullptr;
};

TEST_F(VmPortLayer, ResetReturnsEveryQueuedBufferSoonOnTheBackendThread)
{
    openInput(vmtest::kMidiThrough);
    std::vector<std::uint8_t> storage[2] = {std::vector<std::uint8_t>(1024), std::vector<std::uint8_t>(1024)};
    MIDIHDR headers[2];
    for (int i = 0; i < 2; ++i)
        queue(headers[i], storage[i]);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);

    const auto resetAt = Clock::now();
    ASSERT_EQ(midiInReset(in), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForReports(MIM_LONGDATA, 2, 600ms));
    const auto returned = reportsOf(MIM_LONGDATA);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(returned[i].param1, reinterpret_cast<DWORD_PTR>(&headers[i])) << "in the order queued";
        EXPECT_EQ(returned[i].recorded, 0u);
        EXPECT_NE(returned[i].thread, std::this_thread::get_id());
        EXPECT_LE(returned[i].when - resetAt, 600ms);
        EXPECT_EQ(headers[i].dwFlags & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
        EXPECT_EQ(midiInUnprepareHeader(in, &headers[i], MIDIHDR_SIZE), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitForReports(MIM_CLOSE, 1, 1s));
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports.front().message, MIM_OPEN);
    EXPECT_EQ(reports.back().message, MIM_CLOSE);
}

TEST_F(VmPortLayer, SysexArrivingWhileNoBufferIsQueuedWaitsForOne)
{
    openInput(vmtest::kMidiThrough);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutOpen(&out, outputPort(vmtest::kMidiThrough), reinterpret_cast<DWORD_PTR>(&outCallback),
                          reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);

    buffer message = vmtest::makeSysex(1000);
    MIDIHDR sent;
    sent.lpData = message.data();
    sent.dwBufferLength = static_cast<DWORD>(message.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &sent, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    const auto start = Clock::now();
    ASSERT_EQ(midiOutLongMsg(out, &sent, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    while (midiOutUnprepareHeader(out, &sent, MIDIHDR_SIZE) == MIDIERR_STILLPLAYING)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(secondsSince(start), message.size() / kWireBytesPerSecond) << "released before its wire time";
    ASSERT_TRUE(waitForReports(MOM_DONE, 1, 1s));
    std::this_thread::sleep_for(200ms); // it has all arrived, with nowhere to go

    std::vector<std::uint8_t> storage(4096);
    MIDIHDR header;
    queue(header, storage);
    ASSERT_TRUE(waitForReports(MIM_LONGDATA, 1, 1s));
    EXPECT_EQ(reportsOf(MIM_LONGDATA)[0].recorded, message.size());
    EXPECT_TRUE(std::equal(message.begin(), message.end(), storage.begin()));

    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
}
