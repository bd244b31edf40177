// MIDI files that arecordmidi records: it stores every SysEx longer than one
// sequencer event as packets (an F0 event without F7, then F7 continuation
// events). VirMIDI hands input on in 256-byte pieces, so every message here
// above 256 bytes comes in packets. Each file must open with exactly the
// messages that were sent.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "smf/ZKMidiFileReader.h"
#include "ferrowick/dump_file_limit.h"
#include "vm_helpers.h"

namespace {

using namespace std::chrono_literals;

// "client:port" of a sequencer port, by its name in `arecordmidi -l`.
std::string recordingAddressOf(const std::string& name)
{
    std::istringstream lines(vmtest::runCommand("arecordmidi -l"));
    const std::regex port(R"(^\s*(\d+:\d+)\s+.*)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(name) != std::string::npos && std::regex_match(line, match, port))
            return match[1].str();
    }
    return {};
}

// "hw:C,D" to its device file.
std::string deviceFileOf(const std::string& device)
{
    std::smatch match;
    if (!std::regex_match(device, match, std::regex(R"(hw:(\d+),(\d+))")))
        return {};
    return "/dev/snd/midiC" + match[1].str() + "D" + match[2].str();
}

// Writes each message to the raw device in pieces of 256 bytes, a little
// slower than the recorder reads, so that its input pool never overflows.
// One descriptor for all: VirMIDI starts a fresh parser at every open.
bool writeMessages(const std::string& file, const std::vector<buffer>& messages)
{
    const int fd = ::open(file.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    bool written = true;
    for (const buffer& message : messages) {
        for (std::size_t done = 0; done < message.size() && written; done += 256) {
            const std::size_t piece = std::min<std::size_t>(256, message.size() - done);
            written = ::write(fd, message.data() + done, piece) == static_cast<ssize_t>(piece);
            std::this_thread::sleep_for(2ms);
        }
        std::this_thread::sleep_for(100ms);
    }
    ::close(fd);
    return written;
}

TEST(SmfPacketsVm, FilesRecordedByArecordmidiOpenWithTheMessagesSent)
{
    const std::string address = recordingAddressOf(vmtest::kVirmidi0);
    ASSERT_FALSE(address.empty()) << vmtest::runCommand("arecordmidi -l");
    const std::string device = deviceFileOf(vmtest::rawDeviceOf(vmtest::kVirmidi0));
    ASSERT_FALSE(device.empty());

    std::vector<buffer> messages;
    std::uint32_t seed = 1;
    for (std::size_t size : {10u, 256u, 257u, 1000u, 4097u, 20000u, 65536u})
        messages.push_back(vmtest::makeSysex(size, seed++));
    const std::string recorded = vmtest::tempPath("arecordmidi.mid");

    {
        vmtest::BackgroundCommand recorder("arecordmidi -p " + address + " " + recorded, "arecordmidi.txt");
        ASSERT_TRUE(vmtest::waitForSubscription("arecordmidi")) << "arecordmidi did not subscribe";
        ASSERT_TRUE(writeMessages(device, messages));
        std::this_thread::sleep_for(500ms);
        recorder.finish(); // SIGTERM: arecordmidi writes its file and ends
    }

    const std::string file = vmtest::readFile(recorded);
    // Every F7 in the file beyond one per message is a continuation's status byte.
    EXPECT_GT(std::count(file.begin(), file.end(), '\xF7'), static_cast<long>(messages.size()) + 100)
        << "arecordmidi stored the messages whole: the test does not exercise packets";

    ZKMidiFileReader reader(recorded, ferrowick::kDumpFileLimit);
    ASSERT_TRUE(reader.readTrackHeader()) << reader.refusal();
    EventList events;
    reader.readEvents(events);
    EXPECT_FALSE(reader.incomplete());
    ASSERT_EQ(events.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(static_cast<const buffer&>(events[i]) == messages[i])
            << "message " << i << ": " << events[i].size() << " bytes read, " << messages[i].size() << " sent";

    // The companion converts the recording to the bytes that were sent.
    const std::string syx = vmtest::tempPath("arecordmidi.syx");
    const std::string converted =
        vmtest::runCommand("ferrowick-cli convert " + recorded + " " + syx + " 2>&1; echo status $?");
    EXPECT_NE(converted.find("status 0"), std::string::npos) << converted;
    std::string sent;
    for (const buffer& message : messages)
        sent.append(message.begin(), message.end());
    EXPECT_TRUE(vmtest::readFile(syx) == sent) << "the .syx differs from what was sent";
}

} // namespace
