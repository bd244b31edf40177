#include "midi/byte_rules.h"

#include <gtest/gtest.h>

namespace {

struct LengthCase {
    std::uint8_t status;
    std::size_t shortMessage; // what a port sends for it (0: refused)
    std::size_t unknownAsOne; // what a file or a cable reader takes
};

// One row per kind of status byte, with the ones where the two rules part.
// clang-format off
const LengthCase kLengths[] = {
    {0x00, 0, 1}, {0x7F, 0, 1}, // data bytes
    {0x80, 3, 3}, {0x9F, 3, 3}, {0xA0, 3, 3}, {0xB5, 3, 3}, {0xC0, 2, 2}, {0xDF, 2, 2}, {0xEF, 3, 3},
    {0xF0, 0, 1}, {0xF1, 2, 2}, {0xF2, 3, 3}, {0xF3, 2, 2}, {0xF4, 0, 1}, {0xF5, 0, 1}, {0xF6, 1, 1},
    {0xF7, 0, 1}, {0xF8, 1, 1}, {0xF9, 0, 1}, {0xFA, 1, 1}, {0xFB, 1, 1}, {0xFC, 1, 1}, {0xFD, 0, 1},
    {0xFE, 1, 1}, {0xFF, 1, 1},
};
// clang-format on

TEST(ByteRules, MessageLengthsByStatus)
{
    for (const LengthCase& row : kLengths) {
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << int{row.status});
        EXPECT_EQ(midi::shortMessageLength(row.status), row.shortMessage);
        EXPECT_EQ(midi::lengthTakingUnknownAsOne(row.status), row.unknownAsOne);
    }
}

TEST(ByteRules, WireTimeOfAByte)
{
    EXPECT_EQ(midi::kWireBytesPerSecond, 3125u);
    EXPECT_DOUBLE_EQ(midi::kWireMillisecondsPerByte, 0.32);
}

} // namespace
