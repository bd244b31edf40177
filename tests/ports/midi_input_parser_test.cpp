#include "ports/layer/buffers/MidiInputParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace portlayer;
using Bytes = std::vector<std::uint8_t>;

// One call that the record buffers of a port receive.
struct Call {
    enum Kind { sysex, shortMessage, cut } kind;
    Bytes bytes;      // sysex
    DWORD packed = 0; // shortMessage, status in the low byte

    bool operator==(const Call&) const = default;
};

Call sysex(Bytes bytes)
{
    return {Call::sysex, std::move(bytes)};
}

Call shortMessage(DWORD packed)
{
    return {Call::shortMessage, {}, packed};
}

const Call kCut{Call::cut, {}};

void PrintTo(const Call& call, std::ostream* out)
{
    *out << std::hex;
    if (call.kind == Call::cut)
        *out << "cut";
    else if (call.kind == Call::shortMessage)
        *out << "short " << call.packed;
    else {
        *out << "sysex {";
        for (std::uint8_t byte : call.bytes)
            *out << " " << int{byte};
        *out << " }";
    }
}

// Stands in for the buffers and writes down what they are given.
class Recorder final : public MidiInputSink {
public:
    void receiveSysex(const std::uint8_t* data, std::size_t size) override
    {
        calls.push_back(sysex({data, data + size}));
    }
    void receiveShort(DWORD packed) override { calls.push_back(shortMessage(packed)); }
    void receiveCut() override { calls.push_back(kCut); }

    std::vector<Call> calls;
};

// The bytes of a port, read in the chunks given, and the calls they make.
struct ParseCase {
    const char* name;
    std::vector<Bytes> chunks;
    std::vector<Call> calls;
};

void PrintTo(const ParseCase& parseCase, std::ostream* out)
{
    *out << parseCase.name;
}

class MidiInputParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MidiInputParsing, GivesTheBuffersWhatADriverWould)
{
    MidiInputParser parser;
    Recorder recorder;
    for (const Bytes& chunk : GetParam().chunks)
        parser.parse(chunk.data(), chunk.size(), recorder);
    EXPECT_EQ(recorder.calls, GetParam().calls);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiInputParsing,
    ::testing::Values(
        // SysEx goes on in runs, one per read, never byte by byte.
        ParseCase{"ASysexIsOneRun", {{0xF0, 1, 2, 3, 0xF7}}, {sysex({0xF0, 1, 2, 3, 0xF7})}},
        ParseCase{"ASysexAcrossReadsIsARunPerRead", {{0xF0, 1, 2}, {3}, {4, 0xF7}},
                  {sysex({0xF0, 1, 2}), sysex({3}), sysex({4, 0xF7})}},
        ParseCase{"BackToBackMessagesAreARunEach", {{0xF0, 1, 0xF7, 0xF0, 2, 0xF7}},
                  {sysex({0xF0, 1, 0xF7}), sysex({0xF0, 2, 0xF7})}},
        ParseCase{"RealTimeInsideASysexPassesAtOnceAndCutsNothing", {{0xF0, 1, 0xF8, 2, 0xFE, 0xF7}},
                  {sysex({0xF0, 1}), shortMessage(0xF8), sysex({2}), shortMessage(0xFE), sysex({0xF7})}},
        ParseCase{"ShortMessagesWithRunningStatusAcrossReads", {{0x90, 0x3C, 0x40, 0x3E}, {0x40, 0xC0, 5, 6}},
                  {shortMessage(0x403C90), shortMessage(0x403E90), shortMessage(0x05C0), shortMessage(0x06C0)}},
        ParseCase{"AShortMessageSplitByteByByte", {{0xE0}, {0x10}, {0x40}},
                  {shortMessage(0x4010E0)}},
        ParseCase{"AShortMessageBrokenOffPassesNothing", {{0x90, 0x3C, 0x80, 0x3C, 0}},
                  {shortMessage(0x003C80)}},
        // A merge box puts a note into a dump: the dump ends there (its buffer
        // comes back at once, before the note is whole), the note passes,
        // and the data bytes after it are more notes, as any receiver reads
        // them. The F7 that still comes is a byte without a start.
        ParseCase{"AStatusByteCutsTheSysex", {{0xF0, 1, 2, 0x90}, {0x3C, 0x40, 3, 4, 0xF7, 0xF0, 5, 0xF7}},
                  {sysex({0xF0, 1, 2}), kCut, shortMessage(0x403C90), shortMessage(0x040390), sysex({0xF7}),
                   sysex({0xF0, 5, 0xF7})}},
        ParseCase{"AnF0InsideASysexCutsItAndStartsTheNext", {{0xF0, 1, 0xF0, 2, 0xF7}},
                  {sysex({0xF0, 1}), kCut, sysex({0xF0, 2, 0xF7})}},
        // After a system common message or a status byte that starts
        // nothing, data bytes have no status: they are bytes without a start.
        ParseCase{"ASystemCommonMessageCutsAndWhatFollowsHasNoStart", {{0xF0, 1, 0xF1, 5, 6, 7, 0xF7}},
                  {sysex({0xF0, 1}), kCut, shortMessage(0x05F1), sysex({6, 7, 0xF7})}},
        ParseCase{"AnUndefinedStatusCutsAndPassesNothing", {{0xF0, 1, 0xF5, 2, 0xF7}},
                  {sysex({0xF0, 1}), kCut, sysex({2, 0xF7})}},
        ParseCase{"SystemCommonHasNoRunningStatus", {{0xF3, 4, 5, 0xF6, 6}},
                  {shortMessage(0x04F3), sysex({5}), kCut, shortMessage(0xF6), sysex({6})}},
        ParseCase{"UndefinedStatusesPassNothing", {{0xF4, 0xF5, 0xF9, 0xFD, 0x90, 1, 2}},
                  {shortMessage(0x020190)}},
        ParseCase{"AnUndefinedStatusEndsRunningStatus", {{0x90, 1, 2, 0xF4, 3, 4}},
                  {shortMessage(0x020190), sysex({3, 4})}},
        ParseCase{"UndefinedRealTimeInsideASysexCutsNothing", {{0xF0, 1, 0xF9, 2, 0xFD, 0xF7}},
                  {sysex({0xF0, 1}), sysex({2}), sysex({0xF7})}},
        // Stray data bytes (the rest of a dump whose start was lost, a lone
        // F7) are passed on, so that their loss is counted, never dropped.
        ParseCase{"StrayDataBytesAndAStrayF7AreBytesWithoutAStart", {{1, 2}, {3, 0xF7, 0xF0, 3, 0xF7}},
                  {sysex({1, 2}), sysex({3, 0xF7}), sysex({0xF0, 3, 0xF7})}},
        ParseCase{"AStatusByteEndsStrayDataBytes", {{1, 2, 0x90, 0x3C, 0x40}},
                  {sysex({1, 2}), kCut, shortMessage(0x403C90)}},
        ParseCase{"ALoneF7EndsRunningStatus", {{0x90, 1, 2, 0xF7, 3}},
                  {shortMessage(0x020190), sysex({0xF7}), sysex({3})}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// After a reset the parser knows of no message in progress: the rest of a
// SysEx is bytes without a start.
TEST(MidiInputParserReset, ForgetsTheMessageInProgress)
{
    MidiInputParser parser;
    Recorder recorder;
    const Bytes before = {0x90, 1, 2, 0xF0, 1, 2};
    const Bytes after = {3, 0xF7, 4};
    parser.parse(before.data(), before.size(), recorder);
    parser.reset();
    parser.parse(after.data(), after.size(), recorder);
    EXPECT_EQ(recorder.calls,
              (std::vector<Call>{shortMessage(0x020190), sysex({0xF0, 1, 2}), sysex({3, 0xF7}), sysex({4})}));
}

// Input that starts reading: data bytes have no status yet (a dump whose
// F0 was lost after a note is not taken for notes), but the rest of a SysEx
// begun before is still the same message.
TEST(MidiInputParserReset, InputThatStartsForgetsRunningStatusNotTheSysex)
{
    const auto parseAcrossTheStart = [](const Bytes& before, const Bytes& after) {
        MidiInputParser parser;
        Recorder recorder;
        parser.parse(before.data(), before.size(), recorder);
        parser.forgetRunningStatus();
        parser.parse(after.data(), after.size(), recorder);
        return recorder.calls;
    };
    EXPECT_EQ(parseAcrossTheStart({0xB0, 0x7B, 0}, {3, 4}), (std::vector<Call>{shortMessage(0x7BB0), sysex({3, 4})}));
    EXPECT_EQ(parseAcrossTheStart({0xF0, 1}, {2, 0xF7}), (std::vector<Call>{sysex({0xF0, 1}), sysex({2, 0xF7})}));
}

} // namespace
