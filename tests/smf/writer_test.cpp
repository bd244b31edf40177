// Writing: the exact bytes of the layout, the patching of ids and lengths,
// and the report of failures to the caller.

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "smf/ZKMidiFileWriter.h"
#include "smf_files.h"

namespace {

// Writes small MIDI files with the writer into a temporary folder, reads them back and compares
// them byte for byte with hand-computed expectations. A test keeps its writer in an inner scope or
// closes it before reading, because ids and lengths are patched after the data they describe.
// Events go between beginTrack and endTrack, while the primitive tests write directly behind the
// 14-byte header. The last group of tests checks that a failure at any stage reaches the caller
// through close and good.
class WriterTest : public TempDirTest {};

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST_F(WriterTest, OneSysexTrackGivesTheKnown34Bytes)
{
    const std::string file = path("f.mid");
    {
        ZKMidiFileWriter writer(file, 24);
        writer.beginTrack();
        // Pause 2 becomes delta 0x60: at division 24 one pause unit is 48 ticks, and no earlier
        // event adds cable time.
        writer.writeEvent(eventOf({0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7}), 2);
        writer.endTrack();
        EXPECT_TRUE(writer.close());
    }
    // The track length 0x0C counts 12 bytes: delta, F0, the size 5, five data bytes and the four
    // of the end of track. The size 5 covers what follows F0, including F7.
    const Bytes expected{0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01,
                         0x00, 0x18, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0C, 0x60, 0xF0,
                         0x05, 0x01, 0x02, 0x03, 0x04, 0xF7, 0x01, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(fileBytes(file), expected);
}

struct DeltaCase {
    std::size_t previousSize; // a SysEx of this size, written first with pause 2
    std::uint16_t pause;
    Bytes delta;
};

class DeltaTimeTest : public TempDirTest, public ::testing::WithParamInterface<DeltaCase> {};

// An event's delta is its own pause plus the cable time of the event before it, at 65 bytes per
// tick rounded up. For sizes 66 and pause 1 that is 48 + 2 = 50, or 0x32.
TEST_P(DeltaTimeTest, CarriesTheCableTimeOfThePreviousEvent)
{
    const auto& [previousSize, pause, delta] = GetParam();
    const std::string file = path("f.mid");
    {
        ZKMidiFileWriter writer(file, 24);
        writer.beginTrack();
        writer.writeEvent(sysex(previousSize), 2);
        writer.writeEvent(midi::event(), 9); // writes nothing and keeps the carry
        // The pause of 9 given to the empty event must not show up in this delta either.
        writer.writeEvent(eventOf({0xF8}), pause);
        writer.endTrack();
    }
    // The size field leaves out F0, so it holds previousSize - 1; from 128 on it needs a second
    // byte.
    const std::size_t lengthBytes = previousSize - 1 < 0x80 ? 1 : 2;
    const Bytes bytes = fileBytes(file);
    // Skips the 22 header bytes, the one-byte delta 0x60, the SysEx and its size field. A SysEx of
    // 300 bytes gives 22 + 1 + 300 + 2 = 325.
    const std::size_t at = 22 + 1 + previousSize + lengthBytes;
    // Stops before the iterators below could run past a file that came out too short; 1 is the
    // 0xF8 and 4 the end of track.
    ASSERT_GE(bytes.size(), at + delta.size() + 1 + 4);
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + delta.size()), delta);
    EXPECT_EQ(bytes[at + delta.size()], 0xF8) << "a one-byte event is its delta time and that byte";
    // The end of track follows one tick later: the time 0xF8 needs on the cable.
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x01, 0xFF, 0x2F, 0x00}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Deltas, DeltaTimeTest,
                         ::testing::Values(DeltaCase{100, 0, {0x02}},       // ceil(100 / 65)
                                           DeltaCase{300, 5, {0x81, 0x75}}, // 240 + ceil(300 / 65) = 245
                                           DeltaCase{65, 0, {0x01}}, DeltaCase{66, 1, {0x32}},
                                           DeltaCase{2, 65535, {0x81, 0xBF, 0xFF, 0x51}})); // 3145680 + 1

TEST_F(WriterTest, MetaEventsWithAndWithoutDelta)
{
    const std::string file = path("f.mid");
    // clang-format on
    {
        ZKMidiFileWriter writer(file, 24);
        writer.beginTrack();
        const Bytes name = bytesOf("trackname");
        // Passing false gives delta 0. The event takes 4 + 9 = 13 bytes, which is why the next one
        // starts at 35.
        writer.writeMetaEvent(0x03, buffer(name.begin(), name.end()), false);
        writer.writeEvent(sysex(100), 2);
        writer.writeMetaEvent(0x7F, buffer(), true);
        writer.endTrack();
    }
    const Bytes bytes = fileBytes(file);
    const Bytes trackName = Bytes{0x00, 0xFF, 0x03, 0x09} + bytesOf("trackname");
    EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.begin() + 35), trackName);
    // One delta byte, 100 SysEx bytes and one size byte lead to offset 137.
    const std::size_t afterEvent = 35 + 1 + 100 + 1;
    EXPECT_EQ(Bytes(bytes.begin() + afterEvent, bytes.begin() + afterEvent + 4), (Bytes{0x02, 0xFF, 0x7F, 0x00}))
        << "the delta of a meta event is the cable time of the last event";
    EXPECT_EQ(Bytes(bytes.begin() + afterEvent + 4, bytes.end()), (Bytes{0x02, 0xFF, 0x2F, 0x00}))
        << "a meta event leaves the carry as it was";
}

// The real ids appear only once the work is complete: a file without a track keeps MIDI at its
// start, and a track never ended keeps four dashes and a length of 0. A reader therefore finds no
// track header and no events.
TEST_F(WriterTest, UnfinishedFileCarriesPlaceholderIdsAndIsRefused)
{
    const std::string headerOnly = path("header.mid");
    ZKMidiFileWriter(headerOnly, 24).close();
    EXPECT_EQ(fileBytes(headerOnly), (Bytes{'M', 'I', 'D', 'I', 0, 0, 0, 6, 0, 0, 0, 0, 0, 24}));

    const std::string openTrack = path("open.mid");
    {
        ZKMidiFileWriter writer(openTrack, 24);
        writer.beginTrack();
        writer.writeEvent(sysex(10), 2);
    }
    const Bytes bytes = fileBytes(openTrack);
    ASSERT_GE(bytes.size(), 22u);
    EXPECT_EQ(Bytes(bytes.begin() + 14, bytes.begin() + 22), (Bytes{'-', '-', '-', '-', 0, 0, 0, 0}));
    const FileContents contents = readWholeFile(openTrack);
    EXPECT_FALSE(contents.trackHeader);
    EXPECT_TRUE(contents.events.empty());
}

TEST_F(WriterTest, TwoTracksGiveFormatOneAndEachTrackItsLength)
{
    const std::string file = path("f.mid");
    {
        ZKMidiFileWriter writer(file, 96);
        // The two sizes give tracks of different length, so a length patched into the wrong chunk
        // would break the walk below.
        for (std::size_t size : {10u, 200u}) {
            writer.beginTrack();
            writer.writeEvent(sysex(size), 1);
            writer.endTrack();
        }
        EXPECT_EQ(writer.trackCount(), 2u);
    }
    const Bytes bytes = fileBytes(file);
    const Bytes head = fileHead(96, 2, 1);
    // Only the first 14 bytes of the head are compared, since the loop checks the track chunks
    // itself.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), Bytes(head.begin(), head.begin() + 14));
    std::size_t chunk = 14;
    for (int track = 0; track < 2; ++track) {
        ASSERT_LE(chunk + 8, bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + chunk, bytes.begin() + chunk + 4), bytesOf("MTrk"));
        // The length is stored high byte first. Widening before the shift keeps a high byte of
        // 0x80 or more from reaching the sign bit of an int.
        const std::size_t length = std::size_t{bytes[chunk + 4]} << 24 | std::size_t{bytes[chunk + 5]} << 16 |
                                   std::size_t{bytes[chunk + 6]} << 8 | bytes[chunk + 7];
        chunk += 8 + length;
        ASSERT_LE(chunk, bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + chunk - 3, bytes.begin() + chunk), (Bytes{0xFF, 0x2F, 0x00}));
    }
    // The last chunk must end exactly at the end of the file, with nothing behind it.
    EXPECT_EQ(chunk, bytes.size());
}

class PrimitiveWriteTest : public TempDirTest {
protected:
    // Bytes that `write` puts behind the 14 header bytes.
    template <typename Write>
    Bytes written(Write write)
    {
        const std::string file = path("p.bin");
        {
            ZKMidiFileWriter writer(file, 24);
            write(writer);
        }
        const Bytes bytes = fileBytes(file);
        // Needs a file of at least 14 bytes, so the header must have been written even when
        // `write` adds nothing.
        return Bytes(bytes.begin() + 14, bytes.end());
    }
};

TEST_F(PrimitiveWriteTest, VariableLengthQuantities)
{
    // Values sit on both sides of each step in size: 0x7F is the last to fit one byte, and 0x80
    // becomes 0x81 0x00, that is 1 * 128 + 0. Four bytes of seven bits end at 0x0FFFFFFF.
    const std::vector<std::pair<std::uint32_t, Bytes>> cases{
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [value, bytes] : cases) {
        std::size_t count = 0;
        EXPECT_EQ(written([&](ZKMidiFileWriter& w) { count = w.writeVarLen(value); }), bytes) << value;
        EXPECT_EQ(count, bytes.size());
    }
}

TEST_F(PrimitiveWriteTest, QuantityTooLargeWritesNothingAndIsReported)
{
    // Both start with the opposite of the expected result, so a call that never ran cannot pass.
    bool good = true;
    std::size_t count = 1;
    EXPECT_TRUE(written([&](ZKMidiFileWriter& w) {
                    count = w.writeVarLen(0x10000000);
                    // Read inside the callback, because the writer is gone once written() returns.
                    good = w.good();
                }).empty());
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(good);
}

TEST_F(PrimitiveWriteTest, WordsAndLongsInBothOrders)
{
    const Bytes bytes = written([](ZKMidiFileWriter& w) {
        w.writeWord(0x1234);
        w.writeLong(0x01020304);
        w.writeWord(0x1234, false);
        w.writeLong(0x01020304, false);
    });
    Bytes expected{0x12, 0x34, 0x01, 0x02, 0x03, 0x04};
    // Passing false selects the machine's own byte order, so the expected bytes depend on the
    // host.
    if constexpr (std::endian::native == std::endian::little)
        expected = expected + Bytes{0x34, 0x12, 4, 3, 2, 1};
    else
        expected = expected + Bytes{0x12, 0x34, 1, 2, 3, 4};
    EXPECT_EQ(bytes, expected);
}

TEST_F(PrimitiveWriteTest, WriteBytesWithoutSourceOrCountWritesNothing)
{
    std::size_t counts[2] = {1, 1};
    const std::uint8_t byte = 7;
    EXPECT_TRUE(written([&](ZKMidiFileWriter& w) {
                    counts[0] = w.writeBytes(nullptr, 3);
                    counts[1] = w.writeBytes(&byte, 0);
                }).empty());
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 0u);
}

struct SaveCase {
    const char* name;
    std::string file; // relative names go into the test's folder
    std::uint16_t division;
    std::size_t eventSize; // small ones stay staged until close, large ones are written at once
    bool succeeds;
};

class SaveOutcomeTest : public TempDirTest, public ::testing::WithParamInterface<SaveCase> {};

// Save As renames its temporary file only when the writer answers success.
TEST_P(SaveOutcomeTest, CallerLearnsWhetherEverythingWasWritten)
{
    const SaveCase& c = GetParam();
    if (c.file.starts_with("/dev/") && !std::filesystem::exists(c.file))
        GTEST_SKIP() << "no " << c.file;
    // Absolute names such as /dev/full are used as they are.
    ZKMidiFileWriter writer(c.file.starts_with("/") ? c.file : path(c.file), c.division);
    writer.beginTrack();
    // These calls run even when the file could not be opened or the division was refused; the
    // outcome is asked for only at close.
    writer.writeEvent(sysex(c.eventSize), 2);
    writer.endTrack();
    // With 10 bytes on a full device the data is still staged here, so close itself has to notice
    // the failed write.
    EXPECT_EQ(writer.close(), c.succeeds);
    EXPECT_EQ(writer.close(), c.succeeds) << "closing again changes nothing";
    EXPECT_EQ(writer.good(), c.succeeds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Saves, SaveOutcomeTest,
    ::testing::Values(SaveCase{"Written", "ok.mid", 24, 300000, true},
                      SaveCase{"MissingFolder", "no/such/folder/f.mid", 24, 10, false},
                      SaveCase{"DivisionZero", "d.mid", 0, 10, false},
                      SaveCase{"Division1563", "d.mid", 1563, 10, false},
                      SaveCase{"SmpteDivision", "d.mid", 0xE728, 10, false},
                      SaveCase{"FullDeviceAtClose", "/dev/full", 24, 10, false},
                      SaveCase{"FullDeviceAtOnce", "/dev/full", 24, 300000, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
