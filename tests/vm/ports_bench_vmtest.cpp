// The VM half of the ports benchmark: 8 MiB of SysEx, in messages of 1 KiB
// to 256 KiB sent back to back as fast as the sequencer takes them, must
// reach the receiver with no byte lost. The rate is printed, not asserted.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "ports/ZKMidiInterfaceReceiver.h"
#include "tests/vm/sequencer_sender.h"
#include "tests/vm/vm_helpers.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kTotalBytes = 8u << 20;

// Sizes 1 KiB, 2 KiB, ... 256 KiB, over again, until 8 MiB are reached.
std::vector<buffer> benchMessages()
{
    std::vector<buffer> messages;
    std::size_t total = 0;
    for (std::uint32_t seed = 0; total < kTotalBytes; ++seed) {
        const std::size_t size = std::min<std::size_t>(std::size_t{1024} << (seed % 9), kTotalBytes - total);
        messages.push_back(vmtest::makeSysex(std::max<std::size_t>(size, 2), seed));
        total += messages.back().size();
    }
    return messages;
}

struct BenchCase {
    const char* name;
    const char* inputPort;
    // Puts all the bytes on the way to the input port.
    std::function<void(const std::vector<std::uint8_t>&)> send;
};

void sendThroughSequencer(const std::vector<std::uint8_t>& bytes)
{
    vmtest::SequencerSender sender("Midi Through:0");
    ASSERT_TRUE(sender.isConnected());
    EXPECT_EQ(sender.send(bytes.data(), bytes.size()), 0u) << "events refused by the sequencer";
}

void sendThroughRawDevice(const std::vector<std::uint8_t>& bytes)
{
    const std::string device = vmtest::rawDeviceOf(vmtest::kVirmidi1);
    ASSERT_FALSE(device.empty());
    const std::string file = vmtest::tempPath("bench.syx");
    vmtest::writeFile(file, bytes);
    vmtest::runCommand("amidi -p " + device + " -s " + file);
}

class PortsBench : public ::testing::TestWithParam<BenchCase> {};

TEST_P(PortsBench, EightMebibytesOfSysexArriveWithNoByteLost)
{
    const BenchCase& c = GetParam();
    const std::vector<buffer> messages = benchMessages();
    std::vector<std::uint8_t> bytes;
    for (const buffer& message : messages)
        bytes.insert(bytes.end(), message.begin(), message.end());

    const auto index = vmtest::findInputPort(c.inputPort);
    ASSERT_TRUE(index);
    EventList received;
    ZKMidiInterfaceReceiver receiver(*index);
    receiver.recordOn(received);

    const auto start = Clock::now();
    std::thread sender([&] { c.send(bytes); });
    // The last moment the receiver's count moved, once it stands still for 2 s.
    auto lastGrowth = start;
    for (std::uint64_t seen = 0; receiver.bytesReceived() < bytes.size() && Clock::now() - lastGrowth < 2s;) {
        std::this_thread::sleep_for(1ms);
        if (const std::uint64_t now = receiver.bytesReceived(); now != seen) {
            seen = now;
            lastGrowth = Clock::now();
        }
    }
    const double seconds = std::chrono::duration<double>(lastGrowth - start).count();
    sender.join();
    EXPECT_TRUE(receiver.waitRecordOff(0));

    std::size_t arrived = 0;
    std::size_t intact = 0;
    for (std::size_t i = 0; i < received.size(); ++i) {
        arrived += received[i].size();
        intact += i < messages.size() && static_cast<const std::vector<std::uint8_t>&>(received[i]) == messages[i];
    }
    const std::size_t lost = bytes.size() - std::min(arrived, bytes.size());
    std::printf("ports bench (%s): %zu bytes in %zu messages, %.3f MB/s, %zu bytes lost, %zu of %zu messages intact\n",
                c.name, bytes.size(), messages.size(), bytes.size() / seconds / 1e6, lost, intact, messages.size());
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(received.size(), messages.size());
    EXPECT_EQ(intact, messages.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, PortsBench,
                         ::testing::Values(BenchCase{"MidiThroughFromASequencerClient", vmtest::kMidiThrough,
                                                     sendThroughSequencer},
                                           BenchCase{"VirmidiRawDeviceFromAmidi", vmtest::kVirmidi1,
                                                     sendThroughRawDevice}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
