// Files written by the writer read back as written, and cut files end the
// reading cleanly at every length.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "smf/ZKMidiFileWriter.h"
#include "smf_files.h"

namespace {

struct Document {
    std::vector<MetaEvent> metas;
    EventList events; // each with the pause to write as its offset
};

// Writes `document` in the order Save As uses; answers whether the writer succeeded.
bool save(const std::string& file, const Document& document, std::uint16_t division = 24)
{
    ZKMidiFileWriter writer(file, division);
    writer.beginTrack();
    for (const MetaEvent& meta : document.metas)
        writer.writeMetaEvent(meta.type, buffer(meta.data.begin(), meta.data.end()), false);
    for (const midi::event& event : document.events)
        writer.writeEvent(event, event.offset());
    writer.endTrack();
    return writer.close();
}

midi::event withPause(midi::event event, std::uint16_t pause)
{
    event.setOffset(pause);
    return event;
}

class RoundTripTest : public TempDirTest {};

TEST_F(RoundTripTest, ThreeSysexEventsKeepTheirBytesAndPauses)
{
    const Document document{{}, {withPause(sysex(100, 1), 2), withPause(sysex(300, 2), 0), withPause(sysex(20, 3), 5)}};
    const std::string file = path("f.mid");
    ASSERT_TRUE(save(file, document));
    const FileContents contents = readWholeFile(file);
    EXPECT_EQ(contents.trackCount, 1u);
    EXPECT_EQ(contents.events, document.events);
    for (std::size_t i = 0; i < document.events.size(); ++i)
        EXPECT_EQ(contents.events[i].offset(), document.events[i].offset()) << i;
}

TEST_F(RoundTripTest, MetaEventsComeBackBeforeTheEvents)
{
    const Document document{
        {{0x03, {'K', 'o', 'r', 'v', 'e', 'l'}}, {0x04, {'d', 'r', 'u', 'm', 's'}}, {0x7F, {0x31, 0x00, 0x10}}},
        {withPause(sysex(50), 2), withPause(eventOf({0xC0, 0x05}), 1)}};
    const std::string file = path("f.mid");
    ASSERT_TRUE(save(file, document));
    const FileContents contents = readWholeFile(file);
    EXPECT_EQ(contents.metas, document.metas);
    EXPECT_EQ(contents.events, document.events);
}

struct SweepCase {
    std::uint16_t division;
    std::vector<std::size_t> sysexSizes;
    std::vector<std::uint16_t> pauses;
};

class RoundTripSweepTest : public TempDirTest, public ::testing::WithParamInterface<SweepCase> {};

// Sizes around the reader's read-ahead and the largest recordable SysEx,
// mixed with short events, every pause against every size.
TEST_P(RoundTripSweepTest, EveryEventAndPauseReadsBackExactly)
{
    const SweepCase& c = GetParam();
    Document document;
    std::size_t next = 0;
    for (std::size_t size : c.sysexSizes) {
        for (std::uint16_t pause : c.pauses) {
            document.events.push_back(withPause(sysex(size, static_cast<std::uint8_t>(next)), pause));
            document.events.push_back(
                withPause(next % 2 ? eventOf({0xF8}) : eventOf({0xB0, 0x07, 0x64}), c.pauses[next % c.pauses.size()]));
            ++next;
        }
    }
    const std::string file = path("f.mid");
    ASSERT_TRUE(save(file, document, c.division));
    const FileContents contents = readWholeFile(file);
    ASSERT_EQ(contents.events.size(), document.events.size());
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        EXPECT_EQ(contents.events[i], document.events[i]) << i;
        EXPECT_EQ(contents.events[i].offset(), document.events[i].offset()) << i;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sweeps, RoundTripSweepTest,
    ::testing::Values(SweepCase{24, {2, 65, 66, 65535, 65536, 65537, 262144}, {0, 1, 2, 3600}},
                      SweepCase{96, {2, 100, 131078}, {0, 1, 65535}},
                      SweepCase{1562, {2, 1000}, {0, 7, 65535}},
                      SweepCase{1, {2, 1563, 5000}, {0, 9, 65535}}));
// clang-format on

// The reader sizes the list from the first thousand events: a dump whose
// later events are far larger or far smaller than those still reads back
// whole, event for event.
TEST_F(RoundTripTest, EventsUnlikeTheFirstThousandAllReadBack)
{
    const std::vector<midi::event> shapes{eventOf({0xF8}), sysex(3000, 4)};
    for (const bool smallFirst : {true, false}) {
        SCOPED_TRACE(smallFirst ? "short events first" : "long events first");
        Document document;
        for (std::size_t i = 0; i < 3000; ++i)
            document.events.push_back(withPause(shapes[(i < 1500) == smallFirst ? 0 : 1], i % 3));
        const std::string file = path("f.mid");
        ASSERT_TRUE(save(file, document));
        const FileContents contents = readWholeFile(file);
        EXPECT_FALSE(contents.incomplete);
        ASSERT_EQ(contents.events.size(), document.events.size());
        EXPECT_EQ(contents.events, document.events);
    }
}

// Short events first and then one long message: the list reserved from the
// first events' average stays within a few times the file's bytes.
TEST_F(RoundTripTest, ShortEventsBeforeALongMessageReserveLittle)
{
    Document document;
    for (std::size_t i = 0; i < 1100; ++i)
        document.events.push_back(withPause(eventOf({0xF8}), 0));
    document.events.push_back(withPause(sysex(200000, 5), 1));
    const std::string file = path("f.mid");
    ASSERT_TRUE(save(file, document));
    const FileContents contents = readWholeFile(file);
    EXPECT_EQ(contents.events, document.events);
    EXPECT_LE(contents.events.capacity() * sizeof(midi::event), 8 * std::filesystem::file_size(file));
}

// A valid file cut at every length: the reading ends, and what it gives is
// the leading part of what was written.
TEST_F(RoundTripTest, FileCutAtEveryLengthGivesALeadingPart)
{
    const Document document{{{0x03, {'n', 'a', 'm', 'e'}}, {0x7F, {0x31, 0x02}}},
                            {withPause(sysex(40, 1), 2), withPause(eventOf({0x90, 0x3C, 0x40}), 1),
                             withPause(sysex(200, 2), 0), withPause(eventOf({0xF8}), 3), withPause(sysex(3, 3), 4)}};
    const std::string whole = path("whole.mid");
    ASSERT_TRUE(save(whole, document));
    const Bytes bytes = fileBytes(whole);

    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const FileContents contents = readWholeFile(writeFile("cut.mid", Bytes(bytes.begin(), bytes.begin() + length)));
        ASSERT_LE(contents.metas.size(), document.metas.size()) << length;
        ASSERT_LE(contents.events.size(), document.events.size()) << length;
        for (std::size_t i = 0; i < contents.metas.size(); ++i)
            EXPECT_EQ(contents.metas[i], document.metas[i]);
        for (std::size_t i = 0; i < contents.events.size(); ++i) {
            EXPECT_EQ(contents.events[i], document.events[i]) << length;
            EXPECT_EQ(contents.events[i].offset(), document.events[i].offset()) << length;
        }
        if (length >= bytes.size() - endOfTrack.size()) {
            EXPECT_EQ(contents.events.size(), document.events.size()) << length;
        }
    }
}

TEST_F(RoundTripTest, LargeFileCutAroundTheReadAheadGivesALeadingPart)
{
    Document document;
    for (std::uint8_t i = 0; i < 6; ++i)
        document.events.push_back(withPause(sysex(40000, i), i));
    const std::string whole = path("whole.mid");
    ASSERT_TRUE(save(whole, document));
    const Bytes bytes = fileBytes(whole);

    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::size_t inReadAhead = length % 65536;
        if (inReadAhead > 8 && inReadAhead < 65528 && length % 4093 != 0 && length % 40005 > 8)
            continue;
        const FileContents contents = readWholeFile(writeFile("cut.mid", Bytes(bytes.begin(), bytes.begin() + length)));
        ASSERT_LE(contents.events.size(), document.events.size());
        for (std::size_t i = 0; i < contents.events.size(); ++i)
            EXPECT_EQ(contents.events[i], document.events[i]);
        // An event is complete once its F7 is in the file (no other byte is F7 here).
        const auto complete = static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + length, 0xF7));
        EXPECT_EQ(contents.events.size(), complete) << length;
    }
}

} // namespace
