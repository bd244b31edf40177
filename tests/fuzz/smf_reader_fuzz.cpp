// libFuzzer target: any bytes as a MIDI file, read in the order Open uses,
// from the file and from memory alike; SysEx packets are joined on the way.
// What was read is then saved in the order Save As uses and opened again; it
// must come back unchanged. The reader works on files, so each input goes to
// a scratch file first, in memory-backed /dev/shm where there is one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "smf/ZKMidiFileReader.h"
#include "ferrowick/dump_file_limit.h"
#include "smf/ZKMidiFileWriter.h"

namespace {

class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
    {
        const std::filesystem::path dir =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        m_path = (dir / ("smf_reader_fuzz_" + std::to_string(::getpid()) + "_" + name)).string();
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool write(const std::uint8_t* data, std::size_t size) const
    {
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A broken promise of the reader or the writer is a finding, like a crash.
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Contents {
    bool readable = false;
    bool incomplete = false;
    std::uint16_t division = 0;
    std::vector<std::pair<std::uint8_t, buffer>> metas;
    EventList events;
};

Contents read(ZKMidiFileReader& reader)
{
    Contents contents;
    (void)reader.trackCount();
    contents.division = reader.division();
    contents.readable = reader.readTrackHeader();
    if (!contents.readable)
        return contents;
    std::uint8_t type = 0;
    buffer data;
    while (reader.readMetaEvent(type, data))
        contents.metas.emplace_back(type, data);
    reader.readEvents(contents.events);
    contents.incomplete = reader.incomplete();
    return contents;
}

Contents open(const std::string& path)
{
    ZKMidiFileReader reader(path, ferrowick::kDumpFileLimit);
    return read(reader);
}

void save(const std::string& path, const Contents& contents)
{
    ZKMidiFileWriter writer(path, contents.division);
    writer.beginTrack();
    for (const auto& [type, data] : contents.metas)
        writer.writeMetaEvent(type, data, false);
    for (const midi::event& event : contents.events)
        writer.writeEvent(event, event.offset());
    writer.endTrack();
    require(writer.close());
}

// The writer declares a SysEx's true length, so a SysEx whose only F7 is its
// last byte reads back as it was; one that swallowed an F7 may end earlier.
bool readsBackWhole(const midi::event& event)
{
    return event[0] != 0xF0 || std::find(event.begin(), event.end(), 0xF7) == event.end() - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile input("input.mid");
    static const ScratchFile saved("saved.mid");
    if (!input.write(data, size))
        return 0;

    Contents contents = open(input.path());
    // The same bytes from memory (standard input) read the same.
    ZKMidiFileReader fromMemory(std::vector<std::uint8_t>(data, data + size));
    const Contents inMemory = read(fromMemory);
    require(inMemory.readable == contents.readable && inMemory.incomplete == contents.incomplete);
    require(inMemory.metas == contents.metas && inMemory.events == contents.events);
    if (!contents.readable)
        return 0;
    std::size_t total = 0;
    for (const auto& meta : contents.metas) {
        require(!meta.second.empty());
        total += meta.second.size();
    }
    for (const midi::event& event : contents.events) {
        require(!event.empty() && event[0] >= 0x80 && event[0] != 0xFF);
        if (event[0] == 0xF0)
            require(event.back() == 0xF7);
        total += event.size();
    }
    require(total <= size); // every byte handed over came from the file

    const auto whole = std::find_if_not(contents.events.begin(), contents.events.end(), readsBackWhole);
    contents.events.erase(whole, contents.events.end());
    save(saved.path(), contents);
    const Contents reopened = open(saved.path());
    require(reopened.readable && reopened.division == contents.division && !reopened.incomplete);
    require(reopened.metas == contents.metas && reopened.events == contents.events);
    for (std::size_t i = 0; i < contents.events.size(); ++i)
        require(reopened.events[i].offset() == contents.events[i].offset());
    return 0;
}
