// libFuzzer target: any bytes as a MIDI file, read in the order Open uses.
// The reader works on files, so each input goes to a scratch file first,
// in memory-backed /dev/shm where there is one.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "smf/ZKMidiFileReader.h"

namespace {

class ScratchFile {
public:
    ScratchFile()
    {
        const std::filesystem::path dir =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        m_path = (dir / ("smf_reader_fuzz_" + std::to_string(::getpid()) + ".mid")).string();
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
        if (file == nullptr) return false;
        const bool written = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A broken promise of the reader is a finding, like a crash.
void require(bool condition)
{
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile scratch;
    if (!scratch.write(data, size)) return 0;

    ZKMidiFileReader reader(scratch.path());
    (void)reader.trackCount();
    if (!reader.readTrackHeader()) return 0;

    std::uint8_t type = 0;
    buffer meta;
    while (reader.readMetaEvent(type, meta)) require(!meta.empty() && meta.size() <= size);

    EventList events;
    reader.readEvents(events);
    std::size_t total = 0;
    for (const midi::event& event : events) {
        require(!event.empty() && event[0] >= 0x80 && event[0] != 0xFF);
        if (event[0] == 0xF0) require(event.back() == 0xF7);
        total += event.size();
    }
    require(total <= size); // every event byte came from the file
    return 0;
}
