#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/diagnostics/DebugCapture.h"
#include "loopwarden/test_message.h"

using loopwarden::makeTestMessage;

namespace {

bool onlyDataBytesBetweenHeaderAndEnd(const buffer& message)
{
    return std::all_of(message.begin() + 6, message.end() - 1, [](std::uint8_t b) { return b < 0x80; });
}

std::vector<std::uint8_t> bytesAt(const buffer& message, std::size_t offset, std::size_t count)
{
    return {message.begin() + static_cast<std::ptrdiff_t>(offset),
            message.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

struct Expected {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

} // namespace

TEST(TestMessage, FixedPatternCountsGroupsInSevenBitDigits)
{
    buffer message;
    makeTestMessage(message, 128, false);
    ASSERT_EQ(message.size(), 131078u);

    const Expected table[] = {
        {0, {0xF0, 0x31, 0x00, 0x00, 0x00, 0x00}},
        {6, {0x00, 0x00, 0x00, 0x00}},             // group 0
        {10, {0x00, 0x00, 0x00, 0x01}},            // group 1
        {6 + 127 * 4, {0x00, 0x00, 0x00, 0x7F}},   // group 127
        {6 + 128 * 4, {0x00, 0x00, 0x01, 0x00}},   // group 128
        {6 + 16384 * 4, {0x00, 0x01, 0x00, 0x00}}, // group 16,384
        {131074, {0x00, 0x01, 0x7F, 0xF7}},        // group 32,767, its last byte replaced by F7
    };
    for (const auto& row : table)
        EXPECT_EQ(bytesAt(message, row.offset, row.bytes.size()), row.bytes) << "at offset " << row.offset;
    EXPECT_TRUE(onlyDataBytesBetweenHeaderAndEnd(message));
}

TEST(TestMessage, RandomPatternsDifferFromCallToCallButKeepTheFrame)
{
    buffer first;
    buffer second;
    makeTestMessage(first, 128, true);
    makeTestMessage(second, 128, true);

    for (const buffer* message : {&first, &second}) {
        ASSERT_EQ(message->size(), 131078u);
        EXPECT_EQ(bytesAt(*message, 0, 6), (std::vector<std::uint8_t>{0xF0, 0x31, 0x00, 0x00, 0x00, 0x00}));
        EXPECT_EQ(message->back(), 0xF7);
        EXPECT_TRUE(onlyDataBytesBetweenHeaderAndEnd(*message));
    }
    EXPECT_NE(first, second);
    // Not a constant fill: the bytes use the whole 7-bit range.
    EXPECT_LT(std::count(first.begin(), first.end(), first[6]), 131078 / 32);
}

TEST(TestMessage, RefillingReplacesTheOldContent)
{
    buffer message(10, 0xAA);
    makeTestMessage(message, 1, false);
    ASSERT_EQ(message.size(), 1024u + 6);
    EXPECT_EQ(bytesAt(message, 0, 10), (std::vector<std::uint8_t>{0xF0, 0x31, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(message.back(), 0xF7);
}

// 4 GB in kilobytes is 2^22; times 1024 it no longer fits 32 bits. The size
// must be cut to 1 GB, not wrap round to nothing.
TEST(TestMessage, SizesAboveOneGigabyteAreCutToOneGigabyte)
{
    buffer message;
    diagnostics::testing::DebugCapture debug;
    makeTestMessage(message, 4u * 1024 * 1024, false);
    EXPECT_EQ(debug.take(), "Begrenzung auf 1GB !!!\n");
    ASSERT_EQ(message.size(), 1073741824u + 6);
    // The last group is 2^28 - 1: four digits 7F, the last one replaced by F7.
    EXPECT_EQ(bytesAt(message, message.size() - 4, 4), (std::vector<std::uint8_t>{0x7F, 0x7F, 0x7F, 0xF7}));
}
