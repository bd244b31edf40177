/*
 * Covers .syx handling from raw bytes up to files on disk. A table of byte strings drives the
 * in-memory split into SysEx messages, and small direct checks pin down which names and which
 * events count as SysEx. The file tests then write into a fresh folder per test, compare the raw
 * bytes and the folder's entries, and read the result back. Refusals are judged by the false
 * result, by the error text and by what is left in the list or on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smf/SysexFile.h"
#include "smf_files.h"

namespace smf {
namespace {

class SysexFileTest : public TempDirTest {
protected:
    // Test bodies keep a local variable called `path`, which hides the inherited function; this
    // second name stays callable there.
    std::string pathOf(const std::string& name) const { return path(name); }
    static Bytes readFile(const std::string& file) { return fileBytes(file); }
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        // The base class keeps its folder private, so "." reaches it. The iteration order is
        // unspecified, so comparing the result with a fixed list is reliable for a single entry
        // only.
        for (const auto& entry : std::filesystem::directory_iterator(path(".")))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

struct SplitCase {
    const char* name;
    Bytes bytes;
    std::vector<Bytes> messages; // expected when `error` is empty
    // Empty means the split must succeed, even when `messages` is empty too, as for input of no
    // bytes.
    std::string error;           // a part of the refusal text
};

class SplitSysex : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSysex, KeepsWholeMessagesAndRefusesEveryOtherByte)
{
    const SplitCase& c = GetParam();
    // Starting with one message exposes a split that leaves the list untouched, which the empty
    // input and the refusals would otherwise not notice.
    EventList events{eventOf({0xF0, 0x7D, 0xF7})}; // replaced in any case
    std::string error;
    const bool split = splitSysexMessages(c.bytes, "dump.syx", events, error);
    if (c.error.empty()) {
        ASSERT_TRUE(split) << error;
        ASSERT_EQ(events.size(), c.messages.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(Bytes(events[i].begin(), events[i].end()), c.messages[i]) << "message " << i;
            EXPECT_EQ(events[i].offset(), 0);
        }
    } else {
        EXPECT_FALSE(split);
        // Whole messages ahead of the fault are dropped too: in GarbageBetween, F0 31 F7 fills
        // offsets 0 to 2, the 0x00 at offset 3 causes the refusal, and the first message must not
        // remain.
        EXPECT_TRUE(events.empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("\"dump.syx\""), std::string::npos) << error;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSysex,
    ::testing::Values(
        SplitCase{"Empty", {}, {}, ""},
        SplitCase{"Shortest", {0xF0, 0xF7}, {{0xF0, 0xF7}}, ""},
        SplitCase{"TwoBackToBack",
                  {0xF0, 0x31, 0x00, 0x59, 0x00, 0xF7, 0xF0, 0x31, 0x7F, 0xF7},
                  {{0xF0, 0x31, 0x00, 0x59, 0x00, 0xF7}, {0xF0, 0x31, 0x7F, 0xF7}},
                  ""},
        SplitCase{"GarbageFirst", {0x41, 0xF0, 0x31, 0xF7}, {}, "byte 0x41 at offset 0 (0x0)"},
        SplitCase{"GarbageBetween", {0xF0, 0x31, 0xF7, 0x00, 0xF0, 0x31, 0xF7}, {}, "byte 0x00 at offset 3 (0x3)"},
        SplitCase{"GarbageAfterTheLast", {0xF0, 0x31, 0xF7, 0x0A}, {}, "byte 0x0A at offset 3"},
        SplitCase{"LoneEnd", {0xF7}, {}, "byte 0xF7 at offset 0"},
        SplitCase{"CutFinalMessage", {0xF0, 0x31, 0xF7, 0xF0, 0x31, 0x00}, {}, "message at offset 3 (0x3) has no F7"},
        SplitCase{"StatusInside", {0xF0, 0x31, 0x00, 0xF0, 0x31, 0xF7}, {},
                  "message at offset 0 (0x0) is broken by byte 0xF0 at offset 3 (0x3)"},
        SplitCase{"RealTimeInside", {0xF0, 0x31, 0xF8, 0x00, 0xF7}, {}, "broken by byte 0xF8 at offset 2"}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(SysexFileNames, AreKnownByTheirExtensionInAnyCase)
{
    EXPECT_TRUE(isSysexPath("dump.syx"));
    EXPECT_TRUE(isSysexPath("/backups/Korvel.SYX"));
    EXPECT_FALSE(isSysexPath("dump.mid"));
    EXPECT_FALSE(isSysexPath("syx"));
    // Only the last extension counts.
    EXPECT_FALSE(isSysexPath("dump.syx.mid"));
}

TEST(SysexMessages, AreWholeWithDataBytesOnly)
{
    EXPECT_TRUE(isSysexMessage(eventOf({0xF0, 0xF7})));
    EXPECT_TRUE(isSysexMessage(eventOf({0xF0, 0x31, 0x7F, 0xF7})));
    EXPECT_FALSE(isSysexMessage(eventOf({0x90, 0x3C, 0x40})));
    EXPECT_FALSE(isSysexMessage(eventOf({0xF0, 0x31})));
    // Data bytes end at 0x7F, so 0x80 breaks the message despite its correct ends.
    EXPECT_FALSE(isSysexMessage(eventOf({0xF0, 0x31, 0x80, 0xF7})));
    // One byte cannot serve as both start and end; the shortest message has two.
    EXPECT_FALSE(isSysexMessage(eventOf({0xF0})));
}

TEST_F(SysexFileTest, WritesTheMessagesBackToBackAndReadsThemAgain)
{
    const EventList events{eventOf({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0xF7}, 2), eventOf({0xF0, 0x31, 0xF7}, 5)};
    const std::string path = pathOf("dump.syx");
    std::string error;
    ASSERT_TRUE(writeSysexFile(path, events, error)) << error;
    EXPECT_EQ(readFile(path), (Bytes{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0xF7, 0xF0, 0x31, 0xF7}));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"dump.syx"}); // no temporary file left

    EventList read;
    ASSERT_TRUE(readSysexFile(path, kTestLimit, read, error)) << error;
    ASSERT_EQ(read.size(), 2u);
    // Comparing as buffers looks at the bytes alone, since the pauses 2 and 5 given above are not
    // stored in the file.
    EXPECT_EQ(static_cast<const buffer&>(read[0]), static_cast<const buffer&>(events[0]));
    EXPECT_EQ(static_cast<const buffer&>(read[1]), static_cast<const buffer&>(events[1]));
    EXPECT_EQ(read[0].offset(), 0); // a .syx file has no pauses
}

TEST_F(SysexFileTest, RefusesAnEventThatIsNoSysexAndKeepsTheOldFile)
{
    const std::string path = writeFile("dump.syx", {0xF0, 0x01, 0xF7});
    // The valid event comes first and differs from the old content (0x31 against 0x01), so a
    // partly written file would show up below. The error text counts from zero, hence "event 1".
    const EventList events{eventOf({0xF0, 0x31, 0xF7}), eventOf({0x90, 0x3C, 0x40})};
    std::string error;
    EXPECT_FALSE(writeSysexFile(path, events, error));
    EXPECT_NE(error.find("event 1 is not a SysEx message"), std::string::npos) << error;
    EXPECT_EQ(readFile(path), (Bytes{0xF0, 0x01, 0xF7}));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"dump.syx"});
}

TEST_F(SysexFileTest, SaysWhyAFileCannotBeWrittenOrRead)
{
    std::string error;
    EXPECT_FALSE(writeSysexFile(pathOf("missing-folder/dump.syx"), {eventOf({0xF0, 0xF7})}, error));
    // The file appears by bare name, the folder by its full path.
    EXPECT_EQ(error, "Cannot save \"dump.syx\": the folder \"" + pathOf("missing-folder") + "\" does not exist.");

    EventList events;
    EXPECT_FALSE(readSysexFile(pathOf("absent.syx"), kTestLimit, events, error));
    EXPECT_EQ(error, "Cannot open \"absent.syx\": No such file or directory.");
}

} // namespace
} // namespace smf
