#pragma once

// A document with a recording view, a scratch folder that is removed
// afterwards, and helpers that write Standard MIDI Files byte by byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TemporaryFolder.h"

#include "ferrowick/DumpDocument.h"
#include "files/FileNames.h"
#include "tests/ferrowick/RecordingDumpView.h"

namespace ferrowick::testing {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A meta event with delta time 0 (data shorter than 128 bytes).
inline Bytes metaEvent(std::uint8_t type, const Bytes& data)
{
    Bytes bytes{0x00, 0xFF, type, static_cast<std::uint8_t>(data.size())};
    append(bytes, data);
    return bytes;
}

inline Bytes textMeta(std::uint8_t type, const std::string& text)
{
    return metaEvent(type, Bytes(text.begin(), text.end()));
}

// A SysEx event F0 ... F7 (shorter than 129 bytes) after `delta` ticks (below 128).
inline Bytes sysexEvent(std::uint8_t delta, const Bytes& message)
{
    Bytes bytes{delta, 0xF0, static_cast<std::uint8_t>(message.size() - 1)};
    bytes.insert(bytes.end(), message.begin() + 1, message.end());
    return bytes;
}

inline const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};

// Header with the given format and track count, division 24, then one track.
inline Bytes midiFile(std::uint16_t format, std::uint16_t tracks, const Bytes& trackEvents)
{
    Bytes file{
        'M', 'T', 'h', 'd', 0,   0,  0, 6, 0, static_cast<std::uint8_t>(format), 0, static_cast<std::uint8_t>(tracks),
        0,   24,  'M', 'T', 'r', 'k'};
    const auto length = static_cast<std::uint32_t>(trackEvents.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(length >> shift));
    append(file, trackEvents);
    return file;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        append(all, part);
    return all;
}

inline midi::event eventOf(const Bytes& bytes, std::uint16_t pause = 0)
{
    midi::event event(bytes.begin(), bytes.end());
    event.setOffset(pause);
    return event;
}

// Korvel presets carry the channel in the low nibble of byte 4; the first
// message decides the dump type, so only the later ones show a channel here.
inline const Bytes kPresetFirst{0xF0, 0x31, 0x00, 0x59, 0x40, 0x11, 0x22, 0xF7};
inline const Bytes kPresetOnChannel10{0xF0, 0x31, 0x00, 0x59, 0x49, 0x33, 0xF7};

class DocumentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = freshTemporaryFolder("ferrowick-document-");
        ASSERT_FALSE(folder.empty());
        document.setPortCounts(1, 1);
        document.updateView(DocumentState::Empty);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    std::string pathOf(const std::string& name) const { return (folder / name).string(); }

    std::string writeFile(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = pathOf(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static Bytes readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A loaded Korvel dump of three messages, as after Open.
    void loadKorvelDump()
    {
        document.replaceEvents({eventOf(kPresetFirst, 7), eventOf(kPresetOnChannel10, 0), eventOf({0xF7}, 3)});
        document.setTitle("untitled.mid");
        document.updateView(DocumentState::Loaded);
    }

    // The folder's names in UTF-8, on every system.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(files::utf8FromPath(entry.path().filename()));
        return names;
    }

    // What the window shows for an empty document.
    void expectEmptyDocumentShown() const
    {
        EXPECT_TRUE(document.events().empty());
        EXPECT_EQ(document.state(), DocumentState::Empty);
        EXPECT_EQ(view.caption(), "empty.mid");
        EXPECT_EQ(view.trackName, "");
        EXPECT_EQ(view.instrument, "");
        EXPECT_EQ(view.dumpType, ""); // the name of an EmptyDump
        EXPECT_TRUE(view.rows.empty());
        EXPECT_TRUE(view.isEnabled(kOpenButton));
        EXPECT_FALSE(view.isEnabled(kSaveAsButton));
        EXPECT_FALSE(view.isEnabled(kChannelChoice));
    }

    std::filesystem::path folder;
    RecordingDumpView view;
    DumpDocument document{view};
};

} // namespace ferrowick::testing
