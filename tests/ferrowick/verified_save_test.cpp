// Save As reads the new file back before it replaces the old one: a message
// that a MIDI file cannot hold as it is never turns into a file that opens
// as something else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

// A SysEx message of `size` bytes with an F7 at `innerF7` as well as at its end.
Bytes sysexWithInnerF7(std::size_t size, std::size_t innerF7)
{
    Bytes message(size, 0x11);
    message.front() = 0xF0;
    message[innerF7] = 0xF7;
    message.back() = 0xF7;
    return message;
}

struct UnstorableCase {
    const char* name;
    Bytes message;
    std::string reason; // what follows "Cannot save "dump.mid": message 0 cannot be stored as it is: "
};

class UnstorableMessage : public DocumentFixture, public ::testing::WithParamInterface<UnstorableCase> {};

TEST_P(UnstorableMessage, LeavesTheOldFileAndSaysWhy)
{
    const UnstorableCase& c = GetParam();
    const Bytes old{0x4D, 0x54, 0x68, 0x64, 0x00};
    const std::string path = writeFile("dump.mid", old);
    document.replaceEvents({eventOf(c.message)});
    document.setTitle("untitled.mid");

    EXPECT_FALSE(document.saveDumpFile(path));

    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"dump.mid"}); // no temporary file left
    EXPECT_EQ(document.title(), "untitled.mid");
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(view.messages[0].text,
              "Cannot save \"dump.mid\": message 0 cannot be stored as it is: " + c.reason + "; nothing was replaced.");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Messages, UnstorableMessage,
    ::testing::Values(
        // The search for F7 starts at 7/8 of the declared length: an F7 past
        // that point ends the message there when it is read back.
        UnstorableCase{"InnerF7LateInTheMessage", sysexWithInnerF7(74, 67),
                       "it holds an F7 (the end of a SysEx message) at byte 67 of its 74, before its last byte"},
        UnstorableCase{"InnerF7RightBeforeTheEnd", sysexWithInnerF7(29, 27),
                       "it holds an F7 (the end of a SysEx message) at byte 27 of its 29, before its last byte"},
        UnstorableCase{"SysexWithoutItsF7", Bytes{0xF0, 0x31, 0x00, 0x59},
                       "it does not end with F7, so a MIDI file reads it as the first packet of a longer message"},
        UnstorableCase{"ShortMessageTooShort", Bytes{0x90, 0x3C},
                       "it is 2 bytes long, and a message with status 0x90 is 3"},
        UnstorableCase{"MetaStatus", Bytes{0xFF, 0x01, 0x02},
                       "it begins with 0xFF, which a MIDI file reads as a meta event"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(DocumentFixture, InnerF7EarlyInTheMessageReadsBackAndIsSaved)
{
    // Before 7/8 of the length the F7 search does not look: the message reads back whole.
    const Bytes message = sysexWithInnerF7(74, 20);
    document.replaceEvents({eventOf(message), eventOf(kPresetFirst, 1)});
    const std::string path = pathOf("dump.mid");

    ASSERT_TRUE(document.saveDumpFile(path)) << (view.messages.empty() ? "" : view.messages[0].text);

    RecordingDumpView reopenedView;
    DumpDocument reopened(reopenedView);
    ASSERT_TRUE(reopened.openDumpFile(path));
    ASSERT_EQ(reopened.events().size(), 2u);
    EXPECT_EQ(reopened.events()[0], eventOf(message));
    EXPECT_EQ(reopened.events()[1].offset(), 1);
}

} // namespace
} // namespace ferrowick::testing
