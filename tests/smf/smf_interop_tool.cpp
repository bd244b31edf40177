// Our side of the interoperability tests (mido_interop.py).
//   smf_interop_tool write PATH   writes a dump in Save As order and prints what it wrote
//   smf_interop_tool read PATH    reads PATH in Open order and prints what it found
// Printed lines: "division N", "tracks N", "meta TYPE HEX", "event PAUSE HEX",
// numbers in decimal, bytes as lower-case hex without separators.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sample_events.h"
#include "ferrowick/dump_file_limit.h"
#include "smf/ZKMidiFileReader.h"
#include "smf/ZKMidiFileWriter.h"

namespace {

std::string hex(const buffer& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

void printMeta(std::uint8_t type, const buffer& data)
{
    std::printf("meta %u %s\n", type, hex(data).c_str());
}

void printEvent(const midi::event& event, std::uint16_t pause)
{
    std::printf("event %u %s\n", pause, hex(event).c_str());
}

int writeDump(const std::string& path)
{
    const std::uint16_t division = 24;
    const std::vector<std::pair<std::uint8_t, buffer>> metas{
        {0x03, textBytes("Interop dump")}, {0x04, textBytes("Korvel")}, {0x7F, buffer(4, 0x31)}};
    const std::vector<std::pair<std::size_t, std::uint16_t>> events{{6, 2},  {100, 0},   {300, 5},
                                                                    {20, 1}, {70000, 3}, {262144, 0}};

    ZKMidiFileWriter writer(path, division);
    writer.beginTrack();
    std::printf("division %u\n", division);
    for (const auto& [type, data] : metas) {
        writer.writeMetaEvent(type, data, false);
        printMeta(type, data);
    }
    std::uint8_t seed = 0;
    for (const auto& [size, pause] : events) {
        const midi::event event = sysex(size, seed++);
        writer.writeEvent(event, pause);
        printEvent(event, pause);
    }
    writer.endTrack();
    return writer.close() ? 0 : 1;
}

int readDump(const std::string& path)
{
    ZKMidiFileReader reader(path, ferrowick::kDumpFileLimit);
    std::printf("division %u\ntracks %u\n", reader.division(), reader.trackCount());
    if (!reader.readTrackHeader())
        return 1;
    std::uint8_t type = 0;
    buffer data;
    while (reader.readMetaEvent(type, data))
        printMeta(type, data);
    EventList events;
    reader.readEvents(events);
    for (const midi::event& event : events)
        printEvent(event, event.offset());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "write")
        return writeDump(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "read")
        return readDump(argv[2]);
    std::fprintf(stderr, "usage: %s write|read PATH\n", argv[0]);
    return 2;
}
