#pragma once

// Helpers for the file tests: a fresh temporary folder per test, raw files
// built from byte lists, and the reader's whole calling order as Open uses it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/InputFileCheck.h"
#include "midi/event.h"
#include "tests/TemporaryFolder.h"
#include "sample_events.h"
#include "smf/ZKMidiFileReader.h"

using Bytes = std::vector<std::uint8_t>;

// The reader's size limit in these tests, lower than the programs' own.
inline constexpr files::SizeLimit kTestLimit{std::uint64_t{64} << 20, "64 MiB", "more than these tests read"};

inline Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The 14 header bytes followed by a track head: format, track count and division as given.
inline Bytes fileHead(std::uint16_t division, std::uint16_t tracks = 1, std::uint16_t format = 0)
{
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    return Bytes{'M',        'T',          'h',          'd', 0,   0,   0,   6, hi(format), lo(format), hi(tracks),
                 lo(tracks), hi(division), lo(division), 'M', 'T', 'r', 'k', 0, 0,          0,          0};
}

inline const Bytes endOfTrack{0x00, 0xFF, 0x2F, 0x00};

struct MetaEvent {
    std::uint8_t type;
    Bytes data;
    bool operator==(const MetaEvent&) const = default;
};

// What Open gets out of a file: the leading meta events and the events.
struct FileContents {
    std::uint16_t trackCount = 0;
    bool trackHeader = false;
    std::vector<MetaEvent> metas;
    EventList events;
    bool incomplete = false;
    std::string stopPlace;
};

inline FileContents readWholeFile(const std::string& path)
{
    FileContents contents;
    ZKMidiFileReader reader(path, kTestLimit);
    contents.trackCount = reader.trackCount();
    contents.trackHeader = reader.readTrackHeader();
    if (!contents.trackHeader)
        return contents;
    std::uint8_t type = 0;
    buffer data;
    while (reader.readMetaEvent(type, data))
        contents.metas.push_back({type, Bytes(data.begin(), data.end())});
    reader.readEvents(contents.events);
    contents.incomplete = reader.incomplete();
    contents.stopPlace = reader.stopPlace();
    return contents;
}

// Gives each test its own empty folder under the system's temporary folder.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_dir = freshTemporaryFolder("smf_tests_") / name;
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        std::filesystem::remove(m_dir.parent_path(), ignored); // only once it is empty
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::string writeFile(const std::string& name, const Bytes& bytes) const
    {
        const std::string file = path(name);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    static Bytes fileBytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_dir;
};
