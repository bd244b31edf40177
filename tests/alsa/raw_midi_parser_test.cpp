#include "ports/layer/alsa/RawMidiParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace portlayer;
using Bytes = std::vector<std::uint8_t>;

// What the record buffers of a port hand back when the raw bytes of a
// device, read in the chunks given, go through the parser.
struct ParseCase {
    const char* name;
    std::vector<Bytes> chunks;
    std::vector<Bytes> buffers;   // as they come back, in order
    std::vector<DWORD> shortOnes; // packed, status in the low byte
};

class RawMidiParsing : public ::testing::TestWithParam<ParseCase> {
protected:
    RawMidiParsing()
        : queue(
              [this](UINT message, DWORD_PTR param1, DWORD_PTR) {
                  if (message == MIM_DATA) {
                      shortOnes.push_back(static_cast<DWORD>(param1));
                  } else if (message == MIM_LONGDATA) {
                      auto* header = reinterpret_cast<MIDIHDR*>(param1);
                      buffers.emplace_back(header->lpData, header->lpData + header->dwBytesRecorded);
                  }
              },
              [] {})
    {
        for (std::size_t i = 0; i < 8; ++i) {
            storage.emplace_back(64);
            headers.emplace_back();
            headers.back().lpData = storage.back().data();
            headers.back().dwBufferLength = 64;
            headers.back().dwFlags = MHDR_PREPARED;
            queue.addBuffer(&headers.back());
        }
        queue.start();
    }

    std::deque<Bytes> storage;
    std::deque<MIDIHDR> headers;
    std::vector<Bytes> buffers;
    std::vector<DWORD> shortOnes;
    InputBufferQueue queue;
};

TEST_P(RawMidiParsing, GivesTheBuffersAndShortMessagesADriverWould)
{
    alsa::RawMidiParser parser;
    for (const Bytes& chunk : GetParam().chunks)
        parser.parse(chunk.data(), chunk.size(), queue);
    EXPECT_EQ(buffers, GetParam().buffers);
    EXPECT_EQ(shortOnes, GetParam().shortOnes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, RawMidiParsing,
    ::testing::Values(
        ParseCase{"SysexAcrossReads", {{0xF0, 1, 2}, {3}, {4, 0xF7}}, {{0xF0, 1, 2, 3, 4, 0xF7}}, {}},
        ParseCase{"RealTimeInsideASysexPassesAndCutsNothing", {{0xF0, 1, 0xF8, 2, 0xFE, 0xF7}},
                  {{0xF0, 1, 2, 0xF7}}, {0xF8, 0xFE}},
        ParseCase{"RunningStatusAcrossReads", {{0x90, 0x3C, 0x40, 0x3E}, {0x40, 0xC0, 5, 6}},
                  {}, {0x403C90, 0x403E90, 0x05C0, 0x06C0}},
        // A merge box puts a note into a dump: the dump ends there, the note
        // passes, and the rest of the dump is a tail without its start.
        ParseCase{"AStatusByteCutsTheSysex", {{0xF0, 1, 2, 0x90, 0x3C}, {0x40, 3, 4, 0xF7, 0xF0, 5, 0xF7}},
                  {{0xF0, 1, 2}, {3, 4, 0xF7}, {0xF0, 5, 0xF7}}, {0x403C90}},
        ParseCase{"ATailEndedByAStatusByte", {{0xF0, 1, 0xC0, 7, 3, 4, 0x80, 0x3C, 0, 0x3D, 0}},
                  {{0xF0, 1}, {3, 4}}, {0x07C0, 0x3C80, 0x3D80}},
        ParseCase{"AnUndefinedStatusCutsToo", {{0xF0, 1, 0xF5, 2, 0xF7}}, {{0xF0, 1}, {2, 0xF7}}, {}},
        ParseCase{"SystemCommonHasNoRunningStatus", {{0xF3, 4, 5, 0xF6, 6}}, {}, {0x04F3, 0xF6}},
        ParseCase{"StrayDataAndAStrayF7AreLeftOut", {{1, 2, 0xF7, 0xF0, 3, 0xF7}}, {{0xF0, 3, 0xF7}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
