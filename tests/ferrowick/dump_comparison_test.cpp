/*
 * Compares a fixed list of two SysEx messages with variations of it and checks the exact sentence
 * that reports the first difference. Each case goes through firstDifference, and a difference it
 * finds is passed with both lists to describeDifference. A last test checks the counting text,
 * including its singular forms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/DumpComparison.h"

using namespace ferrowick;

namespace {

midi::event message(std::vector<std::uint8_t> bytes, std::uint16_t pause = 0)
{
    midi::event event;
    event.assign(bytes.begin(), bytes.end());
    event.setOffset(pause);
    return event;
}

// The two messages differ only at byte 5, 0x01 against 0x02, so swapping them gives a difference
// at a known place.
const midi::event kA = message({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0xF7});
const midi::event kB = message({0xF0, 0x31, 0x00, 0x59, 0x00, 0x02, 0xF7});

struct Case {
    const char* name;
    EventList second; // compared with {kA, kB}
    std::string said; // empty: the same messages
};

} // namespace

class DumpComparisonTest : public ::testing::TestWithParam<Case> {};

TEST_P(DumpComparisonTest, FindsTheFirstDifference)
{
    const EventList first{kA, kB};
    const Case& c = GetParam();
    const auto difference = firstDifference(first, c.second);
    if (c.said.empty()) {
        EXPECT_FALSE(difference);
        return;
    }
    // Must be fatal, since the next line dereferences the result.
    ASSERT_TRUE(difference);
    // Messages and bytes count from 0. For {kB, kA} both messages differ, but only message 0 is
    // named: byte 5 is 0x01 in A and 0x02 in B.
    EXPECT_EQ(describeDifference(*difference, first, c.second, "A", "B"), c.said);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpComparisonTest,
    ::testing::Values(
        Case{"Same", {kA, kB}, ""},
        Case{"PausesAreNotCompared", {message({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0xF7}, 2), kB}, ""},
        Case{"LastByteOfTheSecondMessage", {kA, message({0xF0, 0x31, 0x00, 0x59, 0x00, 0x02, 0xF8})},
             "message 1, byte 6: 0xf7 in A, 0xf8 in B"},
        Case{"FirstDifferenceWins", {kB, kA}, "message 0, byte 5: 0x01 in A, 0x02 in B"},
        Case{"MessageEndsEarly", {kA, message({0xF0, 0x31, 0x00, 0x59, 0x00, 0x02})},
             "message 1, byte 6: the message ends there in B (7 bytes in A, 6 bytes in B)"},
        Case{"MessageGoesOn", {kA, message({0xF0, 0x31, 0x00, 0x59, 0x00, 0x02, 0xF7, 0x00})},
             "message 1, byte 7: the message ends there in A (7 bytes in A, 8 bytes in B)"},
        Case{"MessageMissing", {kA}, "message 1 is in A only (A holds 2 messages, B 1 message)"},
        Case{"MessageAdded", {kA, kB, kA}, "message 2 is in B only (A holds 2 messages, B 3 messages)"},
        Case{"Empty", {}, "message 0 is in A only (A holds 2 messages, B 0 messages)"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// clang-format on

TEST(DumpComparison, CountsMessagesAndBytes)
{
    // Two messages of 7 bytes each make 14.
    EXPECT_EQ(messagesAndBytes({kA, kB}), "2 messages, 14 bytes");
    EXPECT_EQ(messagesAndBytes({message({0xF7})}), "1 message, 1 byte");
}
