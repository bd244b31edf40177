// An instrument with a USB port of its own sends its dump as fast as USB
// goes, hundreds of times the MIDI wire rate, with no back-pressure: the
// USB MIDI gadget's raw device plays it (raw-midi-cable --send), and
// snd-usb-audio hands the bytes to the sequencer like any class-compliant
// interface. The backend records such a hardware port from its raw MIDI
// device, so every byte is kept, with the kernel's default module
// parameters (see run-vm-tests.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "companion_run.h"
#include "port_layer_probe.h"
#include "ports/ZKMidiInterfaceReceiver.h"
#include "vm_helpers.h"

namespace {

using namespace std::chrono_literals;
using namespace vmtest;

std::vector<std::uint8_t> joined(const std::vector<buffer>& messages)
{
    std::vector<std::uint8_t> bytes;
    for (const buffer& message : messages)
        bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

// The gadget sends `bytes` on cable 1 at full USB speed.
void sendFromTheGadget(const std::vector<std::uint8_t>& bytes)
{
    const std::string file = tempPath("burst.syx");
    writeFile(file, bytes);
    const CommandResult sent = run("raw-midi-cable " + usbGadgetRawDevice(1) + " --send " + file);
    EXPECT_EQ(sent.status, 0) << sent.output;
}

class UsbVm : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(usbGadgetRawDevice(1).empty()) << "no USB MIDI gadget in this VM"; }
};

// Bursts at full USB speed, each sent several times in a row: every one is
// received whole, never reported lost (the raw MIDI device's buffer holds a
// whole 1 MiB burst, where snd-seq-midi's 4 KiB overrun within a few ms).
struct BurstCase {
    const char* name;
    std::vector<std::size_t> messageSizes; // back to back in one burst
    int times;
};

class UsbBursts : public UsbVm, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(UsbBursts, AreReceivedWholeEveryTime)
{
    const auto port = findInputPort(usbMidiPort(1));
    ASSERT_TRUE(port);
    for (int run = 1; run <= GetParam().times; ++run) {
        std::vector<buffer> messages;
        for (std::size_t size : GetParam().messageSizes)
            messages.push_back(makeSysex(size, static_cast<std::uint32_t>(run * 10 + messages.size())));
        EventList received;
        ZKMidiInterfaceReceiver receiver(*port);
        receiver.recordOn(received);
        const auto start = std::chrono::steady_clock::now();
        sendFromTheGadget(joined(messages));
        const double seconds = secondsSince(start);
        EXPECT_TRUE(receiver.waitRecordOff(5));
        std::printf(
            "usb burst %d: %zu bytes sent in %.2f s, %zu messages received, %llu bytes discarded, input "
            "lost: %s\n",
            run, joined(messages).size(), seconds, received.size(),
            static_cast<unsigned long long>(receiver.discardedBytes()), receiver.inputLost() ? "yes" : "no");
        EXPECT_FALSE(receiver.inputLost()) << "burst " << run;
        EXPECT_EQ(receiver.discardedBytes(), 0u) << "burst " << run;
        ASSERT_EQ(received.size(), messages.size()) << "burst " << run;
        for (std::size_t i = 0; i < messages.size(); ++i)
            EXPECT_TRUE(std::equal(received[i].begin(), received[i].end(), messages[i].begin(), messages[i].end()))
                << "burst " << run << ", message " << i << ": " << received[i].size() << " bytes received";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, UsbBursts,
                         ::testing::Values(BurstCase{"OneDump", {131078}, 4},
                                           BurstCase{"OneMebibyteOfDumps", std::vector<std::size_t>(8, 131072), 3},
                                           BurstCase{"FourDumpsBackToBack", {131078, 131078, 131078, 131078}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsbVm, FerrowickCliReceiveRecordsFiveMessagesSentBackToBackByteForByte)
{
    // From the smallest whole message (F0 F7) to 64 KiB.
    const std::vector<buffer> messages = {makeSysex(2, 1), makeSysex(300, 2), makeSysex(4096, 3), makeSysex(20000, 4),
                                          makeSysex(65536, 5)};
    const std::string ports = runCommand("ferrowick-cli ports");
    const auto input = listedPort(ports, "Input", usbMidiPort(1));
    ASSERT_TRUE(input) << ports;
    const std::string received = tempPath("usb-received.syx");
    // A shell of its own, so that the output file takes the exit status too.
    BackgroundCommand receive("sh -c 'ferrowick-cli receive --verbose --in " + *input + " -o " + received +
                                  "; echo \"exit status $?\"'",
                              "usb-receive.txt");
    ASSERT_TRUE(waitForReceiveToStart("usb-receive.txt")) << readFile(tempPath("usb-receive.txt"));
    sendFromTheGadget(joined(messages));
    const std::string output = receive.finish(30s);

    EXPECT_NE(output.find("exit status 0"), std::string::npos) << output;
    const std::string file = readFile(received);
    EXPECT_TRUE(std::vector<std::uint8_t>(file.begin(), file.end()) == joined(messages))
        << file.size() << " bytes saved, " << joined(messages).size() << " sent";
}

// The sequencer address ("client:port") of the port named `name`, from aconnect's list.
std::string sequencerAddressOf(const std::string& name)
{
    const std::string list = runCommand("aconnect -i");
    std::istringstream lines(list);
    std::string client;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, std::regex(R"(^client (\d+):)")))
            client = match[1];
        else if (std::regex_search(line, match, std::regex(R"(^\s+(\d+) '([^']*)')")) &&
                 match[2].str().find(name) != std::string::npos)
            return client + ":" + match[1].str();
    }
    return {};
}

// Another program reads the interface through the sequencer, so snd-seq-midi
// holds its raw MIDI device: the port is recorded through the sequencer, and
// the user is told that a fast dump may then be lost.
TEST_F(UsbVm, WhereAnotherProgramHoldsTheRawDeviceInputGoesThroughTheSequencerAndSaysSo)
{
    const auto port = findInputPort(usbMidiPort(1));
    ASSERT_TRUE(port);
    const std::string address = sequencerAddressOf(usbMidiPort(1));
    ASSERT_FALSE(address.empty()) << runCommand("aconnect -i");
    BackgroundCommand other("aseqdump -p " + address, "aseqdump-usb.txt");
    ASSERT_TRUE(waitForSubscription("aseqdump")) << "aseqdump did not subscribe";

    PortLayerProbe probe;
    probe.openInput(*port);
    const std::string note = portlayer::midiInGetNote(probe.in);
    EXPECT_NE(note.find("in use by another program"), std::string::npos) << note;
    EXPECT_NE(note.find("a fast dump may be lost"), std::string::npos) << note;
    const buffer message = makeSysex(300, 9);
    sendFromTheGadget(message);
    ASSERT_TRUE(probe.waitForReports(portlayer::MIM_LONGDATA, 1, 5000ms));
    EXPECT_EQ(probe.reportsOf(portlayer::MIM_LONGDATA)[0].recorded, message);
}

TEST_F(UsbVm, AHardwarePortRecordedFromItsRawDeviceHasNothingToSay)
{
    const auto port = findInputPort(usbMidiPort(1));
    ASSERT_TRUE(port);
    PortLayerProbe probe;
    probe.openInput(*port);
    EXPECT_EQ(portlayer::midiInGetNote(probe.in), "");
}

// A merge box between the instrument and the interface puts a note into a
// dump: on the wire the note's status byte ends the SysEx. The buffer comes
// back there without F7 and the note passes. (The interface carries MIDI
// over USB in packets of its own: the gadget's parser may drop the SysEx
// bytes it had not packed yet, and sends the rest of the dump as notes in
// running status.) No whole message is made of the pieces.
TEST_F(UsbVm, AStatusByteInsideADumpEndsItWhereItStands)
{
    const auto port = findInputPort(usbMidiPort(1));
    ASSERT_TRUE(port);
    const std::vector<std::uint8_t> sent = sysexWithANoteAt(200, 100);
    {
        PortLayerProbe probe;
        probe.openInput(*port);
        sendFromTheGadget(sent);
        ASSERT_TRUE(probe.waitForReports(portlayer::MIM_LONGDATA, 1, 5000ms));
        ASSERT_TRUE(probe.waitForReports(portlayer::MIM_DATA, 1, 5000ms));
        const std::vector<std::uint8_t> cut = probe.reportsOf(portlayer::MIM_LONGDATA)[0].recorded;
        EXPECT_GE(cut.size(), 97u);
        EXPECT_LE(cut.size(), 100u);
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), sent.begin())) << "the first bytes, as sent";
        EXPECT_EQ(probe.reportsOf(portlayer::MIM_DATA)[0].param1, 0x90u | sent[101] << 8 | sent[102] << 16);
    } // closed: the receiver below records from the raw device itself

    EventList received;
    ZKMidiInterfaceReceiver receiver(*port);
    ASSERT_TRUE(receiver.isOpen()) << receiver.openFailureText();
    receiver.recordOn(received);
    sendFromTheGadget(sent);
    receiver.waitRecordOff(2);
    EXPECT_TRUE(received.empty()) << received.size() << " messages kept, the first of " << received.front().size()
                                  << " bytes";
}

// The gadget's cable pulled out: its USB device controller let go of the
// gadget, and plugged in again afterwards for the tests that follow.
class UsbUnplugged : public UsbVm {
protected:
    static constexpr const char* kUdc = "/sys/kernel/config/usb_gadget/midi/UDC";
    static void setUdc(const std::string& controller) { std::ofstream(kUdc) << controller << "\n"; }
    void unplug() { setUdc(""); }
    void TearDown() override
    {
        setUdc("dummy_udc.0");
        // snd-usb-audio takes the gadget again within about a second.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!findInputPort(usbMidiPort(1)) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(findInputPort(usbMidiPort(1))) << "the gadget did not come back";
    }
};

TEST_F(UsbUnplugged, AnInputPortGivesItsBuffersBackAndReportsClose)
{
    const auto port = findInputPort(usbMidiPort(1));
    ASSERT_TRUE(port);
    PortLayerProbe probe;
    std::atomic<std::size_t> longData{0};
    std::atomic<std::size_t> longDataBeforeClose{0};
    probe.onReport([&](const PortLayerProbe::Report& report) {
        if (report.message == portlayer::MIM_LONGDATA)
            ++longData;
        if (report.message == portlayer::MIM_CLOSE)
            longDataBeforeClose = longData.load();
    });
    probe.openInput(*port);
    sendFromTheGadget(makeSysex(300, 7)); // the raw device records
    ASSERT_TRUE(probe.waitForReports(portlayer::MIM_LONGDATA, 1, 5000ms));
    unplug();
    ASSERT_TRUE(probe.waitForReports(portlayer::MIM_CLOSE, 1, 5000ms)) << "no close report";
    EXPECT_EQ(longDataBeforeClose, probe.inHeaders().size())
        << "every queued buffer comes back before the close report";
    portlayer::MIDIHDR& header = probe.inHeaders().front();
    EXPECT_EQ(portlayer::midiInAddBuffer(probe.in, &header, portlayer::MIDIHDR_SIZE), portlayer::MMSYSERR_NODRIVER);
    EXPECT_EQ(portlayer::midiInStart(probe.in), portlayer::MMSYSERR_NODRIVER);
    EXPECT_EQ(portlayer::midiInUnprepareHeader(probe.in, &header, portlayer::MIDIHDR_SIZE),
              portlayer::MMSYSERR_NOERROR);
    EXPECT_EQ(portlayer::midiInClose(probe.in), portlayer::MMSYSERR_NOERROR);
    probe.in = nullptr;
    EXPECT_EQ(probe.reportsOf(portlayer::MIM_CLOSE).size(), 1u) << "one close report only";
}

TEST_F(UsbUnplugged, AnOutputPortGivesBackTheMessageWithTheBytesThatLeftThenReportsClose)
{
    const auto port = findOutputPort(usbMidiPort(1));
    ASSERT_TRUE(port);
    PortLayerProbe probe;
    probe.openOutput(*port);
    buffer message = makeSysex(131078);
    portlayer::MIDIHDR header;
    header.lpData = message.data();
    header.dwBufferLength = static_cast<portlayer::DWORD>(message.size());
    ASSERT_EQ(portlayer::midiOutPrepareHeader(probe.out, &header, portlayer::MIDIHDR_SIZE),
              portlayer::MMSYSERR_NOERROR);
    ASSERT_EQ(portlayer::midiOutLongMsg(probe.out, &header, portlayer::MIDIHDR_SIZE), portlayer::MMSYSERR_NOERROR);
    std::this_thread::sleep_for(1s); // some of it on the way: a pause the test means, not a wait for a state
    unplug();
    ASSERT_TRUE(probe.waitForReports(portlayer::MOM_CLOSE, 1, 5000ms)) << "no close report";
    const auto done = probe.reportsOf(portlayer::MOM_DONE);
    ASSERT_EQ(done.size(), 1u);
    ASSERT_EQ(done[0].header, &header);
    EXPECT_GT(header.dwBytesRecorded.load(), 0u) << "bytes that left";
    EXPECT_LT(header.dwBytesRecorded.load(), message.size());
    EXPECT_EQ(header.dwFlags & (portlayer::MHDR_DONE | portlayer::MHDR_INQUEUE), portlayer::MHDR_DONE);
    EXPECT_EQ(portlayer::midiOutLongMsg(probe.out, &header, portlayer::MIDIHDR_SIZE), portlayer::MMSYSERR_NODRIVER);
    EXPECT_EQ(portlayer::midiOutShortMsg(probe.out, 0x403C90), portlayer::MMSYSERR_NODRIVER);
    EXPECT_EQ(portlayer::midiOutUnprepareHeader(probe.out, &header, portlayer::MIDIHDR_SIZE),
              portlayer::MMSYSERR_NOERROR);
    EXPECT_EQ(portlayer::midiOutClose(probe.out), portlayer::MMSYSERR_NOERROR);
    probe.out = nullptr;
    EXPECT_EQ(probe.reportsOf(portlayer::MOM_CLOSE).size(), 1u) << "one close report only";
}

// The companions over the real kernel: a cable pulled during a receive or a
// send ends the command with status 1 and says how far it got.
TEST_F(UsbUnplugged, FerrowickCliReceiveSaysTheInputPortWentAway)
{
    const std::string ports = runCommand("ferrowick-cli ports");
    const auto input = listedPort(ports, "Input", usbMidiPort(1));
    ASSERT_TRUE(input) << ports;
    const std::string received = tempPath("unplugged-received.syx");
    std::remove(received.c_str());
    BackgroundCommand receive("ferrowick-cli receive --in " + *input + " -o " + received, "unplugged-receive.txt");
    ASSERT_TRUE(waitForReceiveToStart("unplugged-receive.txt")) << readFile(tempPath("unplugged-receive.txt"));
    unplug();
    const std::string output = receive.finish(30s);
    EXPECT_EQ(receive.status(), 1) << output;
    EXPECT_NE(output.find("The input port went away"), std::string::npos) << output;
    EXPECT_TRUE(readFile(received).empty()) << "nothing is saved";
}

TEST_F(UsbUnplugged, FerrowickCliSendSaysHowManyBytesWentOut)
{
    const std::string ports = runCommand("ferrowick-cli ports");
    const auto output = listedPort(ports, "Output", usbMidiPort(1));
    ASSERT_TRUE(output) << ports;
    const std::string syx = tempPath("unplugged-send.syx");
    writeFile(syx, makeSysex(131078, 3));
    const std::string capture = tempPath("unplugged-capture.bin");
    std::remove(capture.c_str());
    BackgroundCommand farEnd("raw-midi-cable " + usbGadgetRawDevice(1) + " --quiet --capture " + capture,
                             "unplugged-far-end.txt");
    ASSERT_TRUE(waitForRawDeviceOpen(usbGadgetRawDevice(1), farEnd.pid()));
    BackgroundCommand send("ferrowick-cli send " + syx + " --out " + *output + " --yes", "unplugged-send.txt");
    // Some of the dump on its way: the far end has had a second's worth.
    ASSERT_TRUE(waitUntil([&] { return readFile(capture).size() > 3000; }, 30s))
        << readFile(tempPath("unplugged-send.txt"));
    unplug();
    const std::string said = send.finish(30s);
    farEnd.finish();
    EXPECT_EQ(send.status(), 1) << said;
    EXPECT_NE(said.find("The output port went away after"), std::string::npos) << said;
    EXPECT_NE(said.find(" of 131,078 bytes"), std::string::npos) << said;
    EXPECT_EQ(said.find("Sent."), std::string::npos) << said;
}

TEST_F(UsbUnplugged, LoopwardenCliSaysTheOutputPortWentAway)
{
    const std::string ports = runCommand("loopwarden-cli --list");
    const auto output = listedPort(ports, "Output", usbMidiPort(1));
    const auto input = listedPort(ports, "Input", usbMidiPort(1));
    ASSERT_TRUE(output && input) << ports;
    const std::string capture = tempPath("unplugged-loop-capture.bin");
    std::remove(capture.c_str());
    BackgroundCommand farEnd("raw-midi-cable " + usbGadgetRawDevice(1) + " --capture " + capture,
                             "unplugged-loop-far-end.txt");
    ASSERT_TRUE(waitForRawDeviceOpen(usbGadgetRawDevice(1), farEnd.pid()));
    BackgroundCommand test("loopwarden-cli --out " + *output + " --in " + *input, "unplugged-loop.txt");
    ASSERT_TRUE(waitUntil([&] { return readFile(capture).size() > 3000; }, 30s))
        << readFile(tempPath("unplugged-loop.txt"));
    unplug();
    const std::string said = test.finish(60s);
    farEnd.finish();
    EXPECT_EQ(test.status(), 1) << said;
    EXPECT_NE(said.find("went away"), std::string::npos) << said;
    EXPECT_EQ(said.find("Sent 131,078 bytes"), std::string::npos) << said;
}

} // namespace
