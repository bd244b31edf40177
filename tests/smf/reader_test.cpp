// Reading: header checks, event lengths, the time conversion, where the
// reading of a track stops, and the primitives the reader is built on.

#include <gtest/gtest.h>

#include <bit>
#include <optional>

#include "smf_files.h"

namespace {

// Gives the single tests a temporary directory of their own, through writeFile() and path().
class ReaderTest : public TempDirTest {};

struct UnreadableHeader {
    const char* name;
    std::optional<Bytes> bytes; // no bytes: the file does not exist
    // The count the reader should report. It stays 0 if the header is cut or its id is wrong, but
    // is taken over if only the division is unusable, as in the SMPTE case with 3 tracks.
    std::uint16_t trackCount;
};

class UnreadableHeaderTest : public TempDirTest, public ::testing::WithParamInterface<UnreadableHeader> {};

// A reader on a missing or unusable file can still be called. A bytesPerTick() of 0 marks it, and
// the read calls have to give up before they use that value as a divisor.
TEST_P(UnreadableHeaderTest, NothingCanBeReadAndNothingIsDividedByZero)
{
    const UnreadableHeader& c = GetParam();
    const std::string file = c.bytes ? writeFile("f.mid", *c.bytes) : path("missing.mid");

    ZKMidiFileReader reader(file, kTestLimit);
    EXPECT_EQ(reader.bytesPerTick(), 0u);
    EXPECT_EQ(reader.trackCount(), c.trackCount);
    EXPECT_FALSE(reader.readTrackHeader());
    std::uint8_t type = 0;
    buffer data;
    EXPECT_FALSE(reader.readMetaEvent(type, data));
    midi::event event;
    std::uint16_t pause = 0;
    EXPECT_FALSE(reader.readEvent(event, pause));
    // The list starts with one event to show that it is emptied even when nothing can be read.
    // readEvents() still returns true, so its result does not tell that the file was usable.
    EventList list{eventOf({0xF8})};
    EXPECT_TRUE(reader.readEvents(list));
    EXPECT_TRUE(list.empty());
}

// The smallest useful track: delta time 0, a SysEx with declared length 2 (01 F7), then the end of
// track.
const Bytes validTrack = Bytes{0x00, 0xF0, 0x02, 0x01, 0xF7} + endOfTrack;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Headers, UnreadableHeaderTest,
    ::testing::Values(
        UnreadableHeader{"Missing", std::nullopt, 0},
        UnreadableHeader{"Empty", Bytes{}, 0},
        UnreadableHeader{"ShorterThanId", Bytes{'M', 'T', 'h'}, 0},
        UnreadableHeader{"WrongId", Bytes{'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0, 0, 1, 0, 24}, 0},
        UnreadableHeader{"UnfinishedByWriter",
                         Bytes{'M', 'I', 'D', 'I', 0, 0, 0, 6, 0, 0, 0, 0, 0, 24, '-', '-', '-', '-', 0, 0, 0, 0} +
                             validTrack,
                         0},
        UnreadableHeader{"CutAfterId", Bytes{'M', 'T', 'h', 'd'}, 0},
        UnreadableHeader{"CutInDivision", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0}, 0},
        UnreadableHeader{"DivisionZero", fileHead(0) + validTrack, 1},
        UnreadableHeader{"Division1563", fileHead(1563) + validTrack, 1},
        UnreadableHeader{"SmpteDivision", fileHead(0xE728, 3) + validTrack, 3}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct UsableDivision {
    std::uint16_t division;
    // The expected values are 1562 divided by the division, rounded down: 1562 / 24 gives 65 and
    // 1562 / 96 gives 16. At 1562 the result is still 1; at 1563 it would be 0, which is why that
    // division stands among the unreadable headers.
    std::uint32_t bytesPerTick;
};

class UsableDivisionTest : public TempDirTest, public ::testing::WithParamInterface<UsableDivision> {};

TEST_P(UsableDivisionTest, GivesBytesPerTickAndReadsTheTrack)
{
    const auto [division, bytesPerTick] = GetParam();
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(division) + validTrack));
    EXPECT_TRUE(contents.trackHeader);
    ASSERT_EQ(contents.events.size(), 1u);
    EXPECT_EQ(contents.events[0], eventOf({0xF0, 0x01, 0xF7}));
    // A second reader on the same file, since readWholeFile() returns only the contents and not
    // the reader's own values.
    EXPECT_EQ(ZKMidiFileReader(path("f.mid"), kTestLimit).bytesPerTick(), bytesPerTick);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Divisions, UsableDivisionTest,
                         ::testing::Values(UsableDivision{1, 1562}, UsableDivision{24, 65},
                                           UsableDivision{96, 16}, UsableDivision{1562, 1}));
// clang-format on

TEST_F(ReaderTest, HeaderFieldsAreTakenAsAnnounced)
{
    // The header announces two tracks but only one follows: the count is taken from the header and
    // not checked against the file.
    ZKMidiFileReader twoTracks(writeFile("two.mid", fileHead(24, 2, 1) + validTrack), kTestLimit);
    EXPECT_EQ(twoTracks.trackCount(), 2u);
    EXPECT_EQ(twoTracks.format(), 1u);
    EXPECT_EQ(twoTracks.division(), 24u);

    // A format 1 file with a single track reads like a format 0 file.
    EXPECT_EQ(readWholeFile(writeFile("one.mid", fileHead(24, 1, 1) + validTrack)).events.size(), 1u);
}

TEST_F(ReaderTest, TrackMustFollowTheHeaderDirectly)
{
    Bytes head = fileHead(24);
    // The track id takes bytes 14 to 17, right behind the 14-byte header. With another id there
    // the reader does not go looking for a later track; the track header simply fails.
    head[17] = 'x'; // "MTrx"
    const FileContents contents = readWholeFile(writeFile("f.mid", head + validTrack));
    EXPECT_FALSE(contents.trackHeader);
}

class StatusLengthTest : public TempDirTest, public ::testing::WithParamInterface<Bytes> {};

// Each event is followed by a note-on, so a wrong length would misread the rest.
TEST_P(StatusLengthTest, EventTakesTheBytesItsStatusCalls)
{
    // The table has events of one, two and three bytes: DF takes one data byte, F2 takes two, and
    // F4, F6, F8 and FE take none.
    const Bytes& bytes = GetParam();
    const Bytes track = Bytes{0x00} + bytes + Bytes{0x00, 0x90, 0x3C, 0x40} + endOfTrack;
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + track));
    ASSERT_EQ(contents.events.size(), 2u);
    EXPECT_EQ(Bytes(contents.events[0].begin(), contents.events[0].end()), bytes);
    EXPECT_EQ(contents.events[1], eventOf({0x90, 0x3C, 0x40}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Statuses, StatusLengthTest,
                         ::testing::Values(Bytes{0x80, 0x3C, 0x00}, Bytes{0xB0, 0x07, 0x64}, Bytes{0xC0, 0x05},
                                           Bytes{0xDF, 0x10}, Bytes{0xE0, 0x00, 0x40}, Bytes{0xF1, 0x01},
                                           Bytes{0xF2, 0x01, 0x02}, Bytes{0xF3, 0x02}, Bytes{0xF4}, Bytes{0xF6},
                                           Bytes{0xF8}, Bytes{0xFE}));
// clang-format on

TEST_F(ReaderTest, PauseTakesOffTheCableTimeOfThePreviousEvent)
{
    // Division 96: B = 16, one second is 192 ticks, a 100-byte event needs 6 ticks.
    const midi::event first = sysex(100);
    // 81 40 is 1 x 128 + 64 = 192 ticks, one second. No event comes before this one, so nothing is
    // taken off and the pause is 1. The length 99 leaves out the F0, which stands in front of it
    // as the status.
    Bytes track = Bytes{0x81, 0x40, 0xF0, 99} + Bytes(first.begin() + 1, first.end());
    track = track + Bytes{0x81, 0x47, 0xF8} + endOfTrack; // 199 = 6 + 193: (193 halved) / 96 = 1
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(96) + track));
    ASSERT_EQ(contents.events.size(), 2u);
    EXPECT_EQ(contents.events[0], first);
    EXPECT_EQ(contents.events[0].offset(), 1u);
    EXPECT_EQ(contents.events[1].offset(), 1u);
}

TEST_F(ReaderTest, EventsCloserThanTheCableAllowsGetNoPause)
{
    // Division 24: a 300-byte event needs 4 ticks; deltas of 0 to 3 must not wrap around.
    const midi::event big = sysex(300);
    // 82 2B is 2 x 128 + 43 = 299, the message without its F0. The first F8 comes 0 ticks after
    // it, and an unsigned 0 - 4 would give a huge pause.
    Bytes track = Bytes{0x00, 0xF0, 0x82, 0x2B} + Bytes(big.begin() + 1, big.end());
    for (std::uint8_t delta = 0; delta < 4; ++delta)
        track = track + Bytes{delta, 0xF8};
    track = track + endOfTrack;
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + track));
    // The big message and four F8 events. The later F8s follow one-byte events, and their deltas
    // of 1 to 3 are far below the 48 ticks of a second.
    ASSERT_EQ(contents.events.size(), 5u);
    for (const midi::event& event : contents.events)
        EXPECT_EQ(event.offset(), 0u);
}

TEST_F(ReaderTest, SysexWithDeclaredLengthZeroEndsAtTheFirstF7)
{
    // With a declared length of 0 no data is skipped, so the search takes 41 and 42 and ends at
    // the F7. The F8 behind it shows that reading goes on at the right byte.
    const Bytes track = Bytes{0x00, 0xF0, 0x00, 0x41, 0x42, 0xF7, 0x00, 0xF8} + endOfTrack;
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + track));
    ASSERT_EQ(contents.events.size(), 2u);
    EXPECT_EQ(contents.events[0], eventOf({0xF0, 0x41, 0x42, 0xF7}));
    EXPECT_EQ(contents.events[1], eventOf({0xF8}));
}

TEST_F(ReaderTest, SysexSearchForF7StartsAtSevenEighthsOfTheDeclaredLength)
{
    // Declared 16, but the F7 is the 8th byte: the search starts at the 15th
    // byte (16 x 0.875 = 14 skipped), so the event swallows the F7s before it
    // and ends at the 15th byte, itself an F7.
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 0xF7, 0x00, 0xF8, 0x11, 0x12, 0x13, 0xF7, 0xF7};
    // The data has 15 bytes, one fewer than declared. Taking the length literally would pull in
    // the delta time of the F8 event; ending at the F7 that was found keeps that event whole.
    const Bytes track = Bytes{0x00, 0xF0, 16} + data + Bytes{0x00, 0xF8} + endOfTrack;
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + track));
    const Bytes expected = Bytes{0xF0} + data;
    EXPECT_EQ(contents.events, (EventList{midi::event(expected.begin(), expected.end()), eventOf({0xF8})}));
}

TEST_F(ReaderTest, SysexWithoutF7AfterItsSearchStartEndsTheReading)
{
    // Of the 3 declared bytes 2 are skipped (3 x 0.875, rounded down). Neither the third byte nor
    // the end of track behind it is an F7, so the message has no end and is dropped, while the F8
    // read earlier stays.
    const Bytes track = Bytes{0x00, 0xF8, 0x00, 0xF0, 0x03, 0x01, 0x02, 0x03} + endOfTrack;
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + track));
    ASSERT_EQ(contents.events.size(), 1u);
    EXPECT_EQ(contents.events[0], eventOf({0xF8}));
}

struct StopCase {
    const char* name;
    Bytes track;
    EventList expected;
    bool incomplete;        // the file's events could not all be read
    // The empty default is also expected when the file itself ends inside an event, where
    // incomplete is true all the same. An empty place therefore does not mean that everything was
    // read.
    const char* place = ""; // where the reading stopped early, when it did
};

class ReadingStopsTest : public TempDirTest, public ::testing::WithParamInterface<StopCase> {};

// Meta events may stand before the first event, and the end of track is the regular end. Any other
// meta event between events stops the reading for good: in the first case the F8 behind the tempo
// is never reached.
TEST_P(ReadingStopsTest, EventsBeforeTheStopAreKept)
{
    const StopCase& c = GetParam();
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + c.track));
    EXPECT_EQ(contents.events, c.expected);
    EXPECT_EQ(contents.incomplete, c.incomplete);
    EXPECT_EQ(contents.stopPlace, c.place);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Stops, ReadingStopsTest,
    ::testing::Values(
        StopCase{"MetaAfterEvents",
                 Bytes{0x00, 0x90, 0x3C, 0x40, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                       0x00, 0xF8} +
                     endOfTrack,
                 EventList{eventOf({0x90, 0x3C, 0x40}), eventOf({0x80, 0x3C, 0x00})}, true, "at a tempo event"},
        StopCase{"TextBetweenTwoMessages",
                 Bytes{0x00, 0xF0, 0x02, 0x01, 0xF7, 0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x00, 0xF0, 0x02, 0x02, 0xF7} +
                     endOfTrack,
                 EventList{eventOf({0xF0, 0x01, 0xF7})}, true, "at a text event"},
        StopCase{"RunningStatus",
                 Bytes{0x00, 0x90, 0x3C, 0x40, 0x00, 0x3E, 0x40, 0x00, 0x90, 0x40, 0x40} + endOfTrack,
                 EventList{eventOf({0x90, 0x3C, 0x40})}, true, "at running status"},
        // A packet that a channel event, a meta event or another packet
        // follows in place of its continuation: the message is open, and the
        // bytes of the file behind it are never taken into it.
        StopCase{"PacketThenChannelEvent",
                 Bytes{0x00, 0xF8, 0x00, 0xF0, 0x03, 0x43, 0x10, 0x11, 0x00, 0xB0, 0x07, 0x64, 0x00, 0xF7, 0x01, 0xF7} +
                     endOfTrack,
                 EventList{eventOf({0xF8})}, true, "in a SysEx message still open where the next event begins"},
        StopCase{"PacketThenMetaEvent",
                 Bytes{0x00, 0xF0, 0x03, 0x43, 0x10, 0x11, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0xF7, 0x01, 0xF7} +
                     endOfTrack,
                 EventList{}, true, "in a SysEx message still open where the next event begins"},
        StopCase{"PacketThenPacket",
                 Bytes{0x00, 0xF0, 0x03, 0x43, 0x10, 0x11, 0x00, 0xF0, 0x02, 0x12, 0x13, 0x00, 0xF7, 0x01, 0xF7} +
                     endOfTrack,
                 EventList{}, true, "in a SysEx message still open where the next event begins"},
        StopCase{"EndOfTrack", Bytes{0x00, 0xF8} + endOfTrack, EventList{eventOf({0xF8})}, false},
        StopCase{"MetaEventsOnly", Bytes{0x00, 0xFF, 0x03, 0x01, 'a'} + endOfTrack, EventList{}, false},
        // The escape event is the single byte F7; its length byte (3) is then the next delta time.
        StopCase{"EscapeEvent", Bytes{0x00, 0xF7, 0x03, 0x90, 0x3C, 0x40} + endOfTrack,
                 EventList{eventOf({0xF7}), eventOf({0x90, 0x3C, 0x40})}, false},
        StopCase{"EventCutByEndOfFile", Bytes{0x00, 0xF8, 0x00, 0x90, 0x3C}, EventList{eventOf({0xF8})}, true},
        StopCase{"DeltaCutByEndOfFile", Bytes{0x00, 0xF8, 0x81, 0x81}, EventList{eventOf({0xF8})}, true},
        StopCase{"HugeDeclaredSysexLength", Bytes{0x00, 0xF8, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0xF7},
                 EventList{eventOf({0xF8})}, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ReaderTest, LeadingMetaEventsAreHandedOverInFileOrder)
{
    // Four meta events and then an F8. The loop hands over each type with its data, without the
    // length byte, and ends at the first event that is not a meta event, which must still be there
    // for the event reading.
    const Bytes track = Bytes{0x00, 0xFF, 0x03, 0x03, 'a', 'b',  'c',  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                              0x00, 0xFF, 0x04, 0x01, 'x', 0x00, 0xFF, 0x7F, 0x02, 0x31, 0x05, 0x00, 0xF8} +
                        endOfTrack;
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + track));
    const std::vector<MetaEvent> expected{
        {0x03, {'a', 'b', 'c'}}, {0x51, {0x07, 0xA1, 0x20}}, {0x04, {'x'}}, {0x7F, {0x31, 0x05}}};
    EXPECT_EQ(contents.metas, expected);
    EXPECT_EQ(contents.events, EventList{eventOf({0xF8})});
}

TEST_F(ReaderTest, MetaEventWithLengthZeroEndsMetaLoopAndEvents)
{
    // The text event (type 01) has length 0 and ends the reading, much as the end of track does,
    // whose length is 0 too. The meta event 'x' and the F8 behind it are therefore never reported.
    const Bytes track =
        Bytes{0x00, 0xFF, 0x03, 0x01, 'a', 0x00, 0xFF, 0x01, 0x00, 0x00, 0xFF, 0x04, 0x01, 'x', 0x00, 0xF8} +
        endOfTrack;
    const FileContents contents = readWholeFile(writeFile("f.mid", fileHead(24) + track));
    EXPECT_EQ(contents.metas, (std::vector<MetaEvent>{{0x03, {'a'}}}));
    EXPECT_TRUE(contents.events.empty());
}

TEST_F(ReaderTest, ReadEventsDropsLeadingMetaEventsAndReplacesTheList)
{
    const Bytes track = Bytes{0x00, 0xFF, 0x03, 0x01, 'a', 0x00, 0xF8} + endOfTrack;
    ZKMidiFileReader reader(writeFile("f.mid", fileHead(24) + track), kTestLimit);
    ASSERT_TRUE(reader.readTrackHeader());
    EventList list{eventOf({0x90, 1, 2}), eventOf({0xF6})};
    // Called without reading the meta events first: readEvents() passes over them itself. The two
    // events already in the list are gone afterwards, so results of several calls do not add up.
    EXPECT_TRUE(reader.readEvents(list));
    EXPECT_EQ(list, EventList{eventOf({0xF8})});
}

TEST_F(ReaderTest, FailedReadsReturnToTheirStart)
{
    ZKMidiFileReader reader(writeFile("f.mid", fileHead(24) + Bytes{0x00, 0xC0, 0x05} + endOfTrack), kTestLimit);
    ASSERT_TRUE(reader.readTrackHeader());
    std::uint8_t type = 0;
    buffer data;
    EXPECT_FALSE(reader.readMetaEvent(type, data)); // a program change is no meta event
    // 14 bytes of file header and 8 of track header. The failed attempt had to look at the delta
    // time and status, so without the return the next readEvent() would start in the middle of the
    // event.
    EXPECT_EQ(reader.tell(), 22u);
    midi::event event;
    // Set to 7 so that the 0 checked below must have been written by readEvent().
    std::uint16_t pause = 7;
    ASSERT_TRUE(reader.readEvent(event, pause));
    EXPECT_EQ(event, eventOf({0xC0, 0x05}));
    EXPECT_EQ(pause, 0u);
    EXPECT_FALSE(reader.readEvent(event, pause)); // the end of track
    // Delta time, status and one data byte lead from 22 to 25. The failed read leaves the end of
    // track unread.
    EXPECT_EQ(reader.tell(), 25u);
}

TEST_F(ReaderTest, LengthsFromTheFileReserveNothingBeyondIt)
{
    // FF FF FF 7F declares 268,435,455 bytes, while only a few follow. The length has to be held
    // against the rest of the file before memory is reserved; a capacity of 0 shows that this came
    // first.
    const Bytes track = Bytes{0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x31} + endOfTrack;
    ZKMidiFileReader reader(writeFile("f.mid", fileHead(24) + track), kTestLimit);
    ASSERT_TRUE(reader.readTrackHeader());
    std::uint8_t type = 0;
    buffer data;
    EXPECT_FALSE(reader.readMetaEvent(type, data));
    EXPECT_EQ(data.capacity(), 0u);
    midi::event event;
    std::uint16_t pause = 0;
    EXPECT_FALSE(reader.readEvent(event, pause));
}

// The primitives, on known bytes behind a header (the constructor reads the header).
class PrimitivesTest : public TempDirTest {
protected:
    // The length of the file header: 4 bytes of id, 4 of length and 6 of data. The constructor
    // leaves the reader here, so the first read gets the first test byte.
    static constexpr std::uint64_t start = 14;

    // Keeps only the file header of fileHead(), without its track header, and puts the given bytes
    // behind it. Each call replaces the reader, so a reference from an earlier call must not be
    // used any more.
    ZKMidiFileReader& open(const Bytes& bytes)
    {
        const Bytes head = fileHead(24);
        m_reader.emplace(writeFile("raw.bin", Bytes(head.begin(), head.begin() + start) + bytes), kTestLimit);
        return *m_reader;
    }

private:
    // Optional because the reader can be built only once its file has been written.
    std::optional<ZKMidiFileReader> m_reader;
};

TEST_F(PrimitivesTest, VariableLengthQuantities)
{
    // Each byte carries seven bits, and a set top bit says that another follows: 81 00 is 1 x 128
    // + 0 = 0x80, and FF 7F is 127 x 128 + 127 = 0x3FFF. In the last case the five leading 80
    // bytes add only zeros.
    const std::vector<std::pair<Bytes, std::uint32_t>> cases{
        {{0x00}, 0},
        {{0x7F}, 0x7F},
        {{0x81, 0x00}, 0x80},
        {{0xFF, 0x7F}, 0x3FFF},
        {{0x81, 0x80, 0x00}, 0x4000},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1}, // longer than the writer makes: still one quantity
    };
    for (const auto& [bytes, value] : cases) {
        ZKMidiFileReader& reader = open(bytes + Bytes{0x55});
        EXPECT_EQ(reader.readVarLen(), value);
        EXPECT_EQ(reader.readByte(), 0x55) << "the quantity must end where it ends";
    }
}

TEST_F(PrimitivesTest, QuantityRunningIntoTheEndOfTheFileStops)
{
    // Every byte has the top bit set, so the quantity never ends by itself and only the end of the
    // file can stop the loop. The value is left unchecked because such a quantity has none.
    ZKMidiFileReader& reader = open(Bytes(5000, 0xFF));
    reader.readVarLen();
    EXPECT_EQ(reader.readByte(), 0u);
    EXPECT_FALSE(reader.seek(start)) << "once the end has been met the reader stays failed";
}

TEST_F(PrimitivesTest, WordsInBothOrders)
{
    ZKMidiFileReader& reader = open(Bytes{0x12, 0x34, 0x12, 0x34});
    EXPECT_EQ(reader.readWord(), 0x1234u);
    // With false the two bytes are taken in the machine's own order, so the expected value depends
    // on the host. Without an argument the order is big-endian, as in MIDI files.
    const std::uint16_t host = reader.readWord(false);
    EXPECT_EQ(host, std::endian::native == std::endian::little ? 0x3412u : 0x1234u);
}

TEST_F(PrimitivesTest, ReadBytesWithoutDestinationOrCountReadsNothing)
{
    ZKMidiFileReader& reader = open(Bytes{1, 2, 3});
    std::uint8_t byte = 0;
    // Asks for 2 bytes without a destination. The position must not move either, or the bytes
    // would be lost unseen.
    EXPECT_EQ(reader.readBytes(nullptr, 2), 0u);
    EXPECT_EQ(reader.readBytes(&byte, 0), 0u);
    EXPECT_EQ(reader.tell(), start);
    Bytes all(5);
    // Five bytes are wanted and three are left: the call delivers those and returns their number
    // instead of failing as a whole.
    EXPECT_EQ(reader.readBytes(all.data(), all.size()), 3u);
}

TEST_F(PrimitivesTest, CountUpToKeepsThePositionAndCrossesReadAheadBoundaries)
{
    // The wanted byte lies far beyond the reader's read-ahead, and again right at the end.
    Bytes bytes(300000, 0x11);
    bytes[200000] = 0xF7;
    bytes.back() = 0xF7;
    ZKMidiFileReader& reader = open(bytes);
    ASSERT_TRUE(reader.skip(10));
    // The count includes the byte found: from position 10 to index 200000 it is 200000 - 10 + 1 =
    // 199991. Skipping by the count therefore lands right behind that byte.
    EXPECT_EQ(reader.countUpTo(0xF7), 199991u);
    EXPECT_EQ(reader.tell(), start + 10);
    ASSERT_TRUE(reader.skip(199991));
    // Now at 200001, with the last F7 at index 299999: 299999 - 200001 + 1 = 99999.
    EXPECT_EQ(reader.countUpTo(0xF7), 99999u);
    EXPECT_EQ(reader.countUpTo(0x22), 0u) << "end of the file before the byte";
    // Bytes of 0x11 still lie ahead here, yet 0 comes back: a search that meets the end of the
    // file leaves the reader failed. The position is of use only after a byte was found.
    EXPECT_EQ(reader.readByte(), 0u);
}

TEST_F(PrimitivesTest, SkipPastTheEndFailsAndLaterReadsFail)
{
    ZKMidiFileReader& reader = open(Bytes{1, 2, 3, 4});
    EXPECT_TRUE(reader.skip(4)) << "up to the end is still within the file";
    // Going back works because the skip ended exactly at the end and did not pass it.
    ASSERT_TRUE(reader.seek(start + 1));
    // From the second of four bytes only three are left, so a skip of 4 passes the end by one.
    // That failure lasts: neither the seek nor the read after it succeeds.
    EXPECT_FALSE(reader.skip(4));
    EXPECT_FALSE(reader.seek(start));
    EXPECT_EQ(reader.readByte(), 0u);
}

TEST_F(PrimitivesTest, LongReadsSpanningTheReadAheadArriveWhole)
{
    Bytes bytes(200000);
    // The second term shifts the pattern every 256 bytes, so neighbouring blocks differ and a
    // block delivered from the wrong place does not go unnoticed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    ZKMidiFileReader& reader = open(bytes);
    Bytes got(bytes.size());
    std::size_t done = 0;
    // The pieces mix tiny reads with ones of 64 KiB and more, each starting where the last ended.
    // They add up to 135,590 bytes, so the first pass stops short of the end.
    for (std::size_t piece : {1u, 3u, 70000u, 65536u, 50u})
        done += reader.readBytes(got.data() + done, piece);
    ASSERT_TRUE(reader.seek(start + 100)) << "back into what was read already";
    // The first 100 bytes of got stay from the first pass and the rest is read over them, so the
    // final comparison covers both the pieced reads and the long one after the seek.
    done = 100;
    done += reader.readBytes(got.data() + done, got.size() - done);
    EXPECT_EQ(done, bytes.size());
    EXPECT_EQ(got, bytes);
}

} // namespace
