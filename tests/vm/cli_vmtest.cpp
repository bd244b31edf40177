// The terminal companions against the real ALSA in the VM, run as a user
// runs them, beside the alsa-utils programs: amidi plays the instrument on
// the raw side of the VirMIDI ports and reads and writes .syx files.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../ferrowick_procedures/TickingView.h"
#include "../ferrowick_qt/SampleDump.h"
#include "ferrowick/DumpDocument.h"
#include "companion_run.h"
#include "sequencer_sender.h"
#include "smf/ZKMidiFileWriter.h"
#include "vm_helpers.h"

namespace {

using namespace std::chrono_literals;
using vmtest::CommandResult;
using vmtest::listedPort;
using vmtest::run;

// Joins the messages end to end with nothing between them, which is how a .syx file holds them.
// The same result therefore serves as file content to send and as the bytes to expect.
std::vector<std::uint8_t> bytesOf(const EventList& events)
{
    std::vector<std::uint8_t> bytes;
    for (const midi::event& e : events)
        bytes.insert(bytes.end(), e.begin(), e.end());
    return bytes;
}

// Turns file content read as text into unsigned bytes, so that it compares with bytesOf: a 0xF0
// held in a signed char is negative, and becomes 240 here.
std::vector<std::uint8_t> asBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The sequencer address ("16:0") of the port whose name contains `name`,
// as `aconnect -o` lists it.
std::string sequencerAddressOf(const std::string& name)
{
    // The -o listing holds the ports that can be written to, so the address suits both a sender
    // and a recorder that subscribes to what a port passes on only if the port is in that list.
    std::istringstream lines(vmtest::runCommand("aconnect -o"));
    const std::regex client(R"(^client (\d+):)");
    const std::regex port(R"(^\s+(\d+) '(.*)'$)");
    std::string clientNumber;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        // A client's line comes before the indented lines of its ports, so its number is kept
        // until the next client. "client 16: ..." followed by "    0 '...'" gives "16:0".
        if (std::regex_search(line, match, client))
            clientNumber = match[1].str();
        else if (std::regex_match(line, match, port) && match[2].str().find(name) != std::string::npos)
            return clientNumber + ":" + match[1].str();
    }
    // No port matched. The tests assert that the address isn't empty before they build a command
    // from it.
    return {};
}

// The assertion on close() ends only this helper when it fails; the calling test is marked as
// failed but runs on.
void writeMidiFile(const std::string& path, const EventList& events)
{
    ZKMidiFileWriter writer(path, 24);
    writer.beginTrack();
    for (std::size_t i = 0; i < events.size(); ++i)
        writer.writeEvent(events[i], i == 0 ? 2 : 0);
    writer.endTrack();
    ASSERT_TRUE(writer.close());
}

// The messages that Ferrowick's Open finds in a file.
EventList openedMessages(const std::string& path)
{
    ferrowick::testing::TickingView view;
    ferrowick::DumpDocument document(view);
    document.openDumpFile(path);
    EventList events = document.events();
    // The times come from the file, not from the dump that the tests built, so they are cleared
    // before the two lists are compared.
    for (midi::event& e : events)
        e.setOffset(0);
    return events;
}

TEST(CompanionsVm, ASyxWrittenByConvertAndSentByAmidiIsReceivedWhole)
{
    const std::string ports = vmtest::runCommand("ferrowick-cli ports");
    const auto input = listedPort(ports, "Input", vmtest::kVirmidi1);
    ASSERT_TRUE(input) << ports;
    const std::string device = vmtest::rawDeviceOf(vmtest::kVirmidi1);
    ASSERT_FALSE(device.empty());

    // 6 messages of 700 bytes make the 4,200 bytes that the receive output must report below.
    const EventList dump = brelkinDump(kKorvel, 6, 700);
    const std::string mid = vmtest::tempPath("to-convert.mid");
    const std::string syx = vmtest::tempPath("converted.syx");
    const std::string received = vmtest::tempPath("received.mid");
    writeMidiFile(mid, dump);
    const CommandResult converted = run("ferrowick-cli convert " + mid + " " + syx);
    ASSERT_EQ(converted.status, 0) << converted.output;
    // Checked before anything is sent, so that a fault of the conversion isn't taken for one of
    // the transfer.
    EXPECT_EQ(asBytes(vmtest::readFile(syx)), bytesOf(dump));

    // A shell of its own, so that the output file takes the exit status too.
    vmtest::BackgroundCommand receive("sh -c 'ferrowick-cli receive --verbose --in " + *input + " -o " + received +
                                          " -t Backup; echo \"exit status $?\"'",
                                      "cli-receive.txt");
    // amidi may play only once the input runs, since bytes sent earlier would reach nobody and the
    // dump would arrive without its start.
    ASSERT_TRUE(vmtest::waitForReceiveToStart("cli-receive.txt"))
        << vmtest::readFile(vmtest::tempPath("cli-receive.txt"));
    vmtest::runCommand("amidi -p " + device + " -s " + syx);
    const std::string output = receive.finish(30s);

    EXPECT_NE(output.find("Received 6 messages (4,200 bytes) of \"Korvel Presets\".\n"), std::string::npos) << output;
    // This line comes from the shell's echo after receive has ended, so it carries the exit status
    // of receive itself.
    EXPECT_NE(output.find("exit status 0"), std::string::npos) << output;
    // Closes the circle: the messages went from .mid to .syx, over the port and into a new .mid,
    // and must equal the ones built at the start.
    EXPECT_EQ(openedMessages(received), dump);
}

TEST(CompanionsVm, ASyxSentByFerrowickCliIsCapturedByAmidiByteForByte)
{
    const std::string ports = vmtest::runCommand("ferrowick-cli ports");
    const auto output = listedPort(ports, "Output", vmtest::kVirmidi0);
    ASSERT_TRUE(output) << ports;
    // Channel 1 leaves byte 4 as it is, so the file's bytes go out unchanged.
    const EventList dump = brelkinDump(kTundrix, 3, 500);
    const std::string syx = vmtest::tempPath("to-send.syx");
    vmtest::writeFile(syx, bytesOf(dump));

    CommandResult sent;
    // The command runs inside the capture, so that the bytes of the port's opening are caught
    // along with the dump. Its result leaves the lambda through `sent`.
    const std::vector<std::uint8_t> captured = vmtest::rawBytesDuring(vmtest::kVirmidi0, [&] {
        sent = run("ferrowick-cli send " + syx + " --out " + *output + " --channel 1 --yes");
    });

    EXPECT_EQ(sent.status, 0) << sent.output;
    std::vector<std::uint8_t> expected;
    // Opening the port silences all channels first.
    for (unsigned channel : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 0u})
        expected.insert(expected.end(), {static_cast<std::uint8_t>(0xB0 | channel), 0x7B, 0x00});
    const std::vector<std::uint8_t> file = bytesOf(dump);
    expected.insert(expected.end(), file.begin(), file.end());
    // Whole sequences are compared, so an extra byte or a changed order fails as a lost byte does.
    EXPECT_EQ(captured, expected);
}

TEST(CompanionsVm, ASyxRecordedByAmidiConvertsToAMidiFileWithTheSameMessages)
{
    // One port is reached from two sides: the sender writes to its sequencer address, and amidi
    // reads what comes out at its raw device.
    const std::string address = sequencerAddressOf(vmtest::kVirmidi0);
    ASSERT_FALSE(address.empty());
    const std::string device = vmtest::rawDeviceOf(vmtest::kVirmidi0);
    ASSERT_FALSE(device.empty());
    const EventList dump = brelkinDump(kKorvel, 4, 400);
    const std::string recorded = vmtest::tempPath("recorded.syx");
    const std::string mid = vmtest::tempPath("recorded.mid");

    // With -t 2 amidi ends by itself once 2 seconds pass without data, so the recording needs no
    // signal to finish.
    vmtest::BackgroundCommand record("amidi -p " + device + " -r " + recorded + " -t 2", "amidi-record.txt");
    // The device has to be open before the first byte is sent, or the recording would miss the
    // start of the dump.
    ASSERT_TRUE(vmtest::waitForRawDeviceOpen(device, record.pid())) << "amidi did not open " << device;
    vmtest::SequencerSender sender(address);
    ASSERT_TRUE(sender.isConnected());
    const std::vector<std::uint8_t> bytes = bytesOf(dump);
    EXPECT_EQ(sender.send(bytes.data(), bytes.size()), 0u);
    record.finish(10s);
    // Stops the test here if the recording is already wrong, because the conversion below would
    // then say nothing about convert.
    ASSERT_EQ(asBytes(vmtest::readFile(recorded)), bytes);

    const CommandResult converted = run("ferrowick-cli convert " + recorded + " " + mid);
    ASSERT_EQ(converted.status, 0) << converted.output;
    EXPECT_EQ(openedMessages(mid), dump);
    const CommandResult info = run("ferrowick-cli info " + mid);
    EXPECT_EQ(info.status, 0);
    // The type has to be recognised from the converted file alone, as info is given nothing else.
    EXPECT_NE(info.output.find("Dump Type:  Korvel Presets\n"), std::string::npos) << info.output;
}

// arecordmidi records what send sends through Midi Through: the All Notes
// Off messages of the port's opening, then the dump. convert to .syx keeps
// the dump and says what it left out.
TEST(CompanionsVm, ARecordingOfSendConvertsToTheSyxThatWasSent)
{
    const std::string address = sequencerAddressOf(vmtest::kMidiThrough);
    ASSERT_FALSE(address.empty()) << vmtest::runCommand("aconnect -o");
    const std::string ports = vmtest::runCommand("ferrowick-cli ports");
    const auto output = listedPort(ports, "Output", vmtest::kMidiThrough);
    ASSERT_TRUE(output) << ports;
    const EventList dump = brelkinDump(kTundrix, 3, 200);
    const std::string syx = vmtest::tempPath("send-recorded.syx");
    vmtest::writeFile(syx, bytesOf(dump));
    const std::string recorded = vmtest::tempPath("send-recorded.mid");
    {
        vmtest::BackgroundCommand recorder("arecordmidi -p " + address + " " + recorded, "arecordmidi-send.txt");
        // Events sent before the subscription exists don't reach arecordmidi, and the count of 17
        // below would no longer hold.
        ASSERT_TRUE(vmtest::waitForSubscription("arecordmidi")) << "arecordmidi did not subscribe";
        const CommandResult sent = run("ferrowick-cli send " + syx + " --out " + *output + " --channel 1 --yes");
        ASSERT_EQ(sent.status, 0) << sent.output;
        // send has ended, but its last events may still be on their way to the recorder; the pause
        // lets them arrive before it is stopped.
        std::this_thread::sleep_for(300ms);
        recorder.finish(); // SIGTERM: arecordmidi writes its file and ends
    }

    const std::string again = vmtest::tempPath("send-recorded-again.syx");
    const CommandResult converted = run("ferrowick-cli convert " + recorded + " " + again);
    EXPECT_EQ(converted.status, 0) << converted.output;
    // The 17 are the All Notes Off messages: 16 channels and then channel 0 again, the same ones
    // that the capture test above spells out as bytes.
    EXPECT_NE(converted.output.find("17 other events were left out"), std::string::npos) << converted.output;
    EXPECT_EQ(asBytes(vmtest::readFile(again)), bytesOf(dump));
}

// About 45 s: the message at the wire rate.
TEST(CompanionsVm, LoopwardenCliPassesOverMidiThrough)
{
    const std::string ports = vmtest::runCommand("loopwarden-cli --list");
    const auto output = listedPort(ports, "Output", vmtest::kMidiThrough);
    const auto input = listedPort(ports, "Input", vmtest::kMidiThrough);
    // Both must be found, because they are dereferenced to build the command.
    ASSERT_TRUE(output && input) << ports;

    const CommandResult test = run("loopwarden-cli --out " + *output + " --in " + *input);
    EXPECT_EQ(test.status, 0) << test.output;
    // The newline in front requires the verdict to stand at the start of a line of its own.
    EXPECT_NE(test.output.find("\nNo Problems with Brelkin SysEx Dumps\n"), std::string::npos) << test.output;
    // At 31,250 baud and 10 bits a byte, MIDI carries 3,125 bytes a second, so 131,078 bytes take
    // about 41.9 s.
    EXPECT_NE(test.output.find("Sent 131,078 bytes, received 131,078 bytes."), std::string::npos) << test.output;
}

} // namespace
