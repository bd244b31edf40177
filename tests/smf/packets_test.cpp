// SysEx messages stored as packets, cut files, and what the reader refuses
// to open: FIFOs, folders, devices and files larger than any dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "files/FileNames.h"
#include "files/InputFileCheck.h"
#include "smf/ZKMidiFileWriter.h"
#include "smf_files.h"

namespace {

struct ReadResult {
    EventList events;
    bool incomplete = false;
};

ReadResult readAll(ZKMidiFileReader& reader)
{
    ReadResult result;
    if (!reader.readTrackHeader())
        return result;
    reader.readEvents(result.events);
    result.incomplete = reader.incomplete();
    return result;
}

// A track head whose length field tells the true length of `events`.
Bytes trackOf(const Bytes& events, std::uint16_t division = 24)
{
    Bytes file = fileHead(division);
    const auto size = static_cast<std::uint32_t>(events.size());
    for (int i = 0; i < 4; ++i)
        file[18 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    return file + events;
}

struct PacketCase {
    const char* name;
    Bytes events;       // the track's events
    EventList expected; // with their pauses
    bool incomplete;
};

class PacketTest : public TempDirTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(PacketTest, PacketsAreJoinedAndOtherFilesReadAsBefore)
{
    const PacketCase& c = GetParam();
    const Bytes file = trackOf(c.events);
    ZKMidiFileReader fromFile(writeFile("f.mid", file), kTestLimit);
    ZKMidiFileReader fromMemory(file);
    for (ZKMidiFileReader* reader : {&fromFile, &fromMemory}) {
        const ReadResult result = readAll(*reader);
        EXPECT_EQ(result.events, c.expected);
        for (std::size_t i = 0; i < std::min(result.events.size(), c.expected.size()); ++i)
            EXPECT_EQ(result.events[i].offset(), c.expected[i].offset()) << "event " << i;
        EXPECT_EQ(result.incomplete, c.incomplete);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, PacketTest,
    ::testing::Values(
        // Division 24: one second is 48 ticks.
        PacketCase{"TwoPackets",
                   Bytes{0x00, 0xF0, 0x03, 0x01, 0x02, 0x03, 0x05, 0xF7, 0x03, 0x04, 0x05, 0xF7} + endOfTrack,
                   EventList{eventOf({0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7})}, false},
        // The pause is the first packet's; the delta times of the others are inside the message.
        PacketCase{"ThreePacketsThenAMessage",
                   Bytes{0x60, 0xF0, 0x02, 0x41, 0x42, 0x30, 0xF7, 0x01, 0x43, 0x00, 0xF7, 0x02, 0x44, 0xF7,
                         0x30, 0xF0, 0x02, 0x05, 0xF7} +
                       endOfTrack,
                   EventList{eventOf({0xF0, 0x41, 0x42, 0x43, 0x44, 0xF7}, 2), eventOf({0xF0, 0x05, 0xF7}, 1)},
                   false},
        // An empty continuation does not end the message.
        PacketCase{"EmptyContinuation",
                   Bytes{0x00, 0xF0, 0x01, 0x11, 0x00, 0xF7, 0x00, 0x00, 0xF7, 0x02, 0x12, 0xF7} + endOfTrack,
                   EventList{eventOf({0xF0, 0x11, 0x12, 0xF7})}, false},
        PacketCase{"StillOpenAtEndOfTrack",
                   Bytes{0x00, 0xF8, 0x00, 0xF0, 0x02, 0x01, 0x02, 0x00, 0xF7, 0x02, 0x03, 0x04} + endOfTrack,
                   EventList{eventOf({0xF8})}, true},
        PacketCase{"BrokenByAnotherEvent",
                   Bytes{0x00, 0xF0, 0x02, 0x01, 0x02, 0x00, 0xF7, 0x01, 0x03, 0x00, 0x90, 0x3C, 0x40} + endOfTrack,
                   EventList{}, true},
        PacketCase{"CutInsideAContinuation", Bytes{0x00, 0xF0, 0x02, 0x01, 0x02, 0x00, 0xF7, 0x05, 0x03},
                   EventList{}, true},
        // Not packets: the declared length is too short and what follows it is
        // no continuation, so the event runs on to the next F7 as ever.
        PacketCase{"ShortDeclaredLength", Bytes{0x00, 0xF0, 0x02, 0x01, 0x02, 0x03, 0x04, 0xF7} + endOfTrack,
                   EventList{eventOf({0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7})}, false},
        // The F0 event holds its F7: an F7 event after it continues nothing
        // and is the one-byte escape as ever.
        PacketCase{"WholeMessageThenF7Event",
                   Bytes{0x00, 0xF0, 0x02, 0x01, 0xF7, 0x00, 0xF7, 0x00, 0xF8} + endOfTrack,
                   EventList{eventOf({0xF0, 0x01, 0xF7}), eventOf({0xF7}), eventOf({0xF8})}, false},
        // An F7 in the declared data before the search start, and an event
        // right behind that data: the search for F7 would take the event's
        // delta time and status into the message. The reading stops instead.
        PacketCase{"F7EarlyInDeclaredData",
                   Bytes{0x00, 0xF0, 0x08, 0x01, 0xF7, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0xF7, 0x01, 0xF7} +
                       endOfTrack,
                   EventList{}, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

class CutFileTest : public TempDirTest {
protected:
    // A file as Save As writes it: three messages behind a track name.
    Bytes savedFile()
    {
        const std::string file = path("whole.mid");
        {
            ZKMidiFileWriter writer(file, 24);
            writer.beginTrack();
            writer.writeMetaEvent(0x03, textBytes("name"), false);
            writer.writeEvent(sysex(100, 1), 2);
            writer.writeEvent(sysex(200, 2), 0);
            writer.writeEvent(sysex(50, 3), 1);
            writer.endTrack();
            EXPECT_TRUE(writer.close());
        }
        return fileBytes(file);
    }
};

TEST_F(CutFileTest, EveryCutIsTold)
{
    const Bytes whole = savedFile();
    {
        ZKMidiFileReader reader(whole);
        const ReadResult result = readAll(reader);
        EXPECT_EQ(result.events.size(), 3u);
        EXPECT_FALSE(result.incomplete);
    }
    // From right behind the track head to one byte short of the end: what
    // lies before the cut is read, and the file is incomplete.
    for (std::size_t size = 23; size < whole.size(); ++size) {
        ZKMidiFileReader reader(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        const ReadResult result = readAll(reader);
        EXPECT_TRUE(result.incomplete) << "cut at " << size;
        if (size < whole.size() - 4) {
            EXPECT_LE(result.events.size(), 2u) << "cut at " << size;
        }
        const EventList expected{sysex(100, 1), sysex(200, 2), sysex(50, 3)};
        ASSERT_LE(result.events.size(), 3u) << "cut at " << size;
        for (std::size_t i = 0; i < result.events.size(); ++i)
            EXPECT_EQ(result.events[i], expected[i]);
    }
}

TEST_F(CutFileTest, CutOnlyAfterTheLastEventIsStillTold)
{
    // The events all there, the end of track missing: the track length says so.
    Bytes whole = savedFile();
    whole.resize(whole.size() - 4);
    ZKMidiFileReader reader(whole);
    const ReadResult result = readAll(reader);
    EXPECT_EQ(result.events.size(), 3u);
    EXPECT_TRUE(result.incomplete);
}

TEST_F(CutFileTest, TrackWithoutEndOfTrackButWholeIsNotIncomplete)
{
    ZKMidiFileReader reader(trackOf(Bytes{0x00, 0xF0, 0x02, 0x01, 0xF7}));
    const ReadResult result = readAll(reader);
    EXPECT_EQ(result.events, EventList{eventOf({0xF0, 0x01, 0xF7})});
    EXPECT_FALSE(result.incomplete);
}

struct Refusal {
    const char* name;
    const char* words;
};

class RefusedFileTest : public TempDirTest {
protected:
    void expectRefused(const std::string& file, const std::string& words)
    {
        ZKMidiFileReader reader(file, kTestLimit);
        EXPECT_FALSE(reader.is_open());
        EXPECT_NE(reader.refusal().find(words), std::string::npos) << reader.refusal();
        EXPECT_NE(reader.refusal().find("\"" + files::fileNameOf(file) + "\""), std::string::npos) << reader.refusal();
        EXPECT_FALSE(reader.readTrackHeader());
    }
};

#ifdef _WIN32
// Windows' FIFOs are named pipes, in a namespace of their own.
TEST_F(RefusedFileTest, NamedPipeIsRefusedAtOnce)
{
    const std::wstring name = L"\\\\.\\pipe\\smf-refusal-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    expectRefused(files::utf8FromPath(name), "is a FIFO");
    ::CloseHandle(pipe);
}
#else
TEST_F(RefusedFileTest, FifoWithoutWriterIsRefusedAtOnce)
{
    const std::string fifo = path("f.mid");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Were the open to wait for a writer, this writer would end the wait and
    // the test would still see the refusal; with none the test would hang.
    expectRefused(fifo, "is a FIFO");
}
#endif

#ifdef _WIN32
constexpr const char* kDevice = "NUL";
#else
constexpr const char* kDevice = "/dev/zero";
#endif

TEST_F(RefusedFileTest, FolderDeviceAndFileBeyondTheLimit)
{
    std::filesystem::create_directory(path("d.mid"));
    expectRefused(path("d.mid"), "is a directory");
    expectRefused(kDevice, "is a device");
    const std::string huge = path("huge.mid");
    writeFile("huge.mid", fileHead(24));
    std::filesystem::resize_file(huge, kTestLimit.bytes + 1); // sparse: costs no disk
    expectRefused(huge, "is larger than 64 MiB, more than these tests read; it was not read.");
    std::filesystem::resize_file(huge, kTestLimit.bytes);
    ZKMidiFileReader atTheLimit(huge, kTestLimit);
    EXPECT_TRUE(atTheLimit.is_open()) << atTheLimit.refusal();
}

} // namespace
