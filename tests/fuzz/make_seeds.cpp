// Writes the fuzzer's seed corpus with our own writer: small files in the
// layout the dump utility saves, plus a few variations the reader must face.
// Usage: smf_fuzz_seeds DIRECTORY

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "smf/ZKMidiFileWriter.h"
#include "tests/smf/sample_events.h"

namespace {

struct Seed {
    const char* name;
    std::uint16_t division;
    std::uint16_t tracks;
    bool withMetas;
    std::vector<midi::event> events;
    std::vector<std::uint16_t> pauses;
};

bool writeSeed(const std::filesystem::path& dir, const Seed& seed)
{
    ZKMidiFileWriter writer((dir / seed.name).string(), seed.division);
    for (std::uint16_t track = 0; track < seed.tracks; ++track) {
        writer.beginTrack();
        if (seed.withMetas) {
            writer.writeMetaEvent(0x03, textBytes("Dump"), false);
            writer.writeMetaEvent(0x04, textBytes("Korvel"), false);
            writer.writeMetaEvent(0x7F, buffer(3, 0x31), false);
        }
        for (std::size_t i = 0; i < seed.events.size(); ++i)
            writer.writeEvent(seed.events[i], seed.pauses[i % seed.pauses.size()]);
        writer.endTrack();
    }
    return writer.close();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    const std::vector<Seed> seeds{
        {"one_sysex.mid", 24, 1, false, {eventOf({0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7})}, {2}},
        {"dump.mid", 24, 1, true, {sysex(100, 1), sysex(300, 2), sysex(20, 3)}, {2, 0, 5}},
        {"short_events.mid",
         96,
         1,
         false,
         {eventOf({0x90, 0x3C, 0x40}), eventOf({0xC0, 0x05}), eventOf({0xF2, 0x01, 0x02}), eventOf({0xF8}),
          eventOf({0xF7}), eventOf({0xE0, 0x00, 0x40})},
         {0, 1}},
        {"two_tracks.mid", 1562, 2, true, {sysex(40, 4), eventOf({0xB0, 0x07, 0x64})}, {0, 65535}},
        {"long_sysex.mid", 1, 1, false, {sysex(2000, 5)}, {3}},
    };
    bool ok = true;
    for (const Seed& seed : seeds)
        ok = writeSeed(dir, seed) && ok;

    // A SysEx stored as packets, as arecordmidi writes it (our writer never
    // does): F0 without F7, F7 continuations, the last ending in F7; then a
    // whole message.
    const std::vector<std::uint8_t> packets{
        'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,    0,    96,   'M',  'T',  'r',
        'k',  0,    0,    0,    27,   0x00, 0xF0, 0x03, 0x31, 0x00, 0x59, 0x10, 0xF7, 0x02, 0x01, 0x02, 0x05,
        0xF7, 0x03, 0x03, 0x04, 0xF7, 0x40, 0xF0, 0x03, 0x31, 0x05, 0xF7, 0x00, 0xFF, 0x2F, 0x00};
    std::ofstream out(dir / "packets.mid", std::ios::binary);
    out.write(reinterpret_cast<const char*>(packets.data()), static_cast<std::streamsize>(packets.size()));
    out.close();
    ok = static_cast<bool>(out) && ok;
    return ok ? 0 : 1;
}
