/*
 * Checks where a channel may be written into a dump's messages: the low four bits of byte 4,
 * provided that it is a data byte (below 80) and not the last of its message. The table drives
 * MidiChannelRule directly, through onChannel, which returns the changed message, holdsChannel,
 * which only asks, and setChannel, which changes the message in place. The last test takes its
 * rules from createDumptype instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "dumps/create_dumptype.h"
#include "event_bytes.h"

namespace {

struct ChannelCase {
    const char* what;
    MidiChannelRule rule;
    // Position of the message in its dump; it matters only to the soundbank rule, which refuses 0.
    std::size_t index;
    midi::event event;
    // Equal to event in the rows where holds is false.
    midi::event onChannel10;
    bool holds;
};

// The first flag says whether the dump has a channel at all, the second whether message 0 is left
// alone.
const MidiChannelRule kPresets{true, false};
const MidiChannelRule kSoundbank{true, true};
const MidiChannelRule kNoChannel{false, false};

// Channel "10" is index 9.
// clang-format off
const ChannelCase kCases[] = {
    {"DataByteInALongMessage", kPresets, 1, eventOf({0xF0, 0x31, 0x00, 0x59, 0x20, 0x11, 0xF7}),
     eventOf({0xF0, 0x31, 0x00, 0x59, 0x29, 0x11, 0xF7}), true},
    {"HighBitsKept", kPresets, 0, eventOf({0xF0, 0x31, 0x00, 0x59, 0x7F, 0xF7}),
     eventOf({0xF0, 0x31, 0x00, 0x59, 0x79, 0xF7}), true},
    // In a five-byte message byte 4 is the closing F7.
    {"FiveBytesEndWithF7", kPresets, 1, eventOf({0xF0, 0x31, 0x00, 0x59, 0xF7}),
     eventOf({0xF0, 0x31, 0x00, 0x59, 0xF7}), false},
    {"FiveBytesEndWithADataByte", kPresets, 1, eventOf({0xF0, 0x31, 0x00, 0x59, 0x20}),
     eventOf({0xF0, 0x31, 0x00, 0x59, 0x20}), false},
    {"StatusByteInByte4", kPresets, 1, eventOf({0xF0, 0x31, 0x00, 0x59, 0xF7, 0xF0, 0xF7}),
     eventOf({0xF0, 0x31, 0x00, 0x59, 0xF7, 0xF0, 0xF7}), false},
    {"TooShort", kPresets, 1, eventOf({0xF0, 0x31, 0x00, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0xF7}), false},
    {"SoundbankFirstMessageNamesTheBank", kSoundbank, 0, eventOf({0xF0, 0x31, 0x0D, 0x00, 0x25, 0x01, 0xF7}),
     eventOf({0xF0, 0x31, 0x0D, 0x00, 0x25, 0x01, 0xF7}), false},
    {"SoundbankLaterMessage", kSoundbank, 1, eventOf({0xF0, 0x31, 0x00, 0x59, 0x25, 0x02, 0xF7}),
     eventOf({0xF0, 0x31, 0x00, 0x59, 0x29, 0x02, 0xF7}), true},
    {"DumpWithoutChannel", kNoChannel, 1, eventOf({0xF0, 0x31, 0x00, 0x58, 0x25, 0x02, 0xF7}),
     eventOf({0xF0, 0x31, 0x00, 0x58, 0x25, 0x02, 0xF7}), false},
};
// clang-format on

class ChannelRule : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelRule, TouchesOnlyADataByteThatIsNotTheLast)
{
    const ChannelCase& c = GetParam();
    // The low bits are replaced, not combined: 7F with 9 gives 79, where an OR would leave 7F.
    EXPECT_EQ(c.rule.onChannel(c.index, c.event, 9), c.onChannel10);
    EXPECT_EQ(c.rule.holdsChannel(c.index, c.event), c.holds);
    // Saving clears the four bits where the channel is.
    midi::event saved = c.event;
    c.rule.setChannel(c.index, saved, MidiChannelRule::kSavedChannel);
    midi::event expected = c.event;
    // Elsewhere the message must stay as it was: clearing the bits of a closing F7 would make it
    // F0, the start of another message.
    if (c.holds)
        expected[4] &= 0xF0;
    EXPECT_EQ(saved, expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Messages, ChannelRule, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });
// clang-format on

// The rule comes from the dump type: only the soundbanks spare the first message.
TEST(ChannelRuleOfADump, SoundbanksSpareTheirFirstMessage)
{
    // The same 05 in byte 4 means the bank in the first message and the channel in the second.
    const EventList korvelBank = {eventOf({0xF0, 0x31, 0x0D, 0x00, 0x05, 0x01, 0xF7}),
                                  eventOf({0xF0, 0x31, 0x00, 0x59, 0x05, 0x02, 0xF7})};
    const EventList korvelPresets = {eventOf({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0xF7})};
    const EventList gralto = {eventOf({0xF0, 0x31, 0x00, 0x58, 0x05, 0x01, 0xF7})};

    // The dump type object is gone after this statement; the rule is a value of its own and stays
    // usable.
    const MidiChannelRule bank = createDumptype(korvelBank)->midiChannelRule();
    EXPECT_TRUE(bank.carriesChannel());
    EXPECT_FALSE(bank.holdsChannel(0, korvelBank[0]));
    EXPECT_TRUE(bank.holdsChannel(1, korvelBank[1]));
    EXPECT_TRUE(createDumptype(korvelPresets)->midiChannelRule().holdsChannel(0, korvelPresets[0]));
    EXPECT_FALSE(createDumptype(gralto)->midiChannelRule().carriesChannel());
    // Byte 4 is a data byte inside the message here, so the refusal comes from the dump type
    // alone.
    EXPECT_FALSE(createDumptype(gralto)->midiChannelRule().holdsChannel(0, gralto[0]));
}

} // namespace
