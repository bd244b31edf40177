// An instrument with a USB port of its own sends its dump as fast as USB
// goes, hundreds of times the MIDI wire rate, with no back-pressure: the
// USB MIDI gadget's raw device plays it (raw-midi-cable --send), and
// snd-usb-audio hands the bytes to the sequencer like any class-compliant
// interface. Every byte must be kept, or the loss reported. (The VM gives
// snd-seq-midi a 1 MiB input buffer and two CPUs; see run-vm-tests.sh.)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "companion_run.h"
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

// Through the sequencer a burst is kept whole only while the receiving
// client's input pool (at most 2000 cells, about 56 KB of SysEx) does not
// fill before its reader thread runs; when it does, the kernel drops the
// client's input and says so. Either way nothing is recorded wrong.
TEST_F(UsbVm, TheReceiverKeepsEveryByteOfABurstOfDumpsOrReportsTheLoss)
{
    // Four 131,078-byte messages back to back: 524 KB in about a second.
    const std::vector<buffer> messages = {makeSysex(131078, 1), makeSysex(131078, 2), makeSysex(131078, 3),
                                          makeSysex(131078, 4)};
    const auto port = findInputPort(usbMidiPort(1));
    ASSERT_TRUE(port);
    EventList received;
    ZKMidiInterfaceReceiver receiver(*port);
    receiver.recordOn(received);
    const auto start = std::chrono::steady_clock::now();
    sendFromTheGadget(joined(messages));
    const double seconds = secondsSince(start);
    EXPECT_TRUE(receiver.waitRecordOff(2));
    const bool lossReported = receiver.inputLost() || receiver.discardedBytes() > 0;
    std::printf("usb burst: %zu bytes sent in %.2f s, %zu messages received, %llu bytes discarded, input lost: %s\n",
                joined(messages).size(), seconds, received.size(),
                static_cast<unsigned long long>(receiver.discardedBytes()), receiver.inputLost() ? "yes" : "no");
    if (!lossReported) {
        EXPECT_EQ(received.size(), messages.size());
    }
    // What was recorded is what was sent: a message that lost bytes is
    // discarded, never kept.
    for (const midi::event& event : received)
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&](const buffer& message) {
                                    return std::equal(event.begin(), event.end(), message.begin(), message.end());
                                }))
            << "a recorded message of " << event.size() << " bytes was never sent";
}

TEST_F(UsbVm, FerrowickCliReceiveRecordsFiveMessagesSentBackToBackOrSaysItLostSome)
{
    // From the smallest whole message (F0 F7) to 64 KiB.
    const std::vector<buffer> messages = {makeSysex(2, 1), makeSysex(300, 2), makeSysex(4096, 3), makeSysex(20000, 4),
                                          makeSysex(65536, 5)};
    const std::string ports = runCommand("ferrowick-cli ports");
    const auto input = listedPort(ports, "Input", usbMidiPort(1));
    ASSERT_TRUE(input) << ports;
    const std::string received = tempPath("usb-received.syx");
    // A shell of its own, so that the output file takes the exit status too.
    BackgroundCommand receive("sh -c 'ferrowick-cli receive --in " + *input + " -o " + received +
                                  "; echo \"exit status $?\"'",
                              "usb-receive.txt");
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (readFile(tempPath("usb-receive.txt")).find("waiting for sysex data...") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(50ms);
    sendFromTheGadget(joined(messages));
    const std::string output = receive.finish(30s);

    const bool kept = output.find("exit status 0") != std::string::npos;
    std::printf("usb receive of 5 messages: %s\n", kept ? "kept byte for byte" : "loss reported");
    if (kept) {
        const std::string file = readFile(received);
        EXPECT_TRUE(std::vector<std::uint8_t>(file.begin(), file.end()) == joined(messages))
            << file.size() << " bytes saved, " << joined(messages).size() << " sent";
    } else {
        EXPECT_NE(output.find("exit status 1"), std::string::npos) << output;
        EXPECT_NE(output.find("The MIDI input port reported that data was lost"), std::string::npos) << output;
        EXPECT_NE(output.find("nothing was saved"), std::string::npos) << output;
    }
}

} // namespace
