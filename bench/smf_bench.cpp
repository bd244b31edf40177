// Speed of the SMF reader and writer on dump-sized files, against a plain
// copy of the same bytes, and the reader's peak heap use.
//
// Files: COUNT SysEx messages of SIZE bytes each, written in the order Save
// As uses. The sweeps over COUNT show that the cost per byte stays flat.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "smf/ZKMidiFileReader.h"
#include "ferrowick/dump_file_limit.h"
#include "smf/ZKMidiFileWriter.h"

// Heap accounting for the peak-memory counter. Replacing the global
// allocation functions needs process-wide counters; nothing else uses them.
namespace heap {
// Counted only while a peak is measured, never while the speed is timed: a
// real program pays nothing for the counting. Signed, because a block
// allocated before a measurement may be freed during it.
std::atomic<bool> counting{false};
std::atomic<std::ptrdiff_t> inUse{0};
std::atomic<std::ptrdiff_t> peak{0};

void* allocate(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (!counting.load(std::memory_order_relaxed))
        return p;
    const std::ptrdiff_t now = inUse += static_cast<std::ptrdiff_t>(malloc_usable_size(p));
    std::ptrdiff_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
    return p;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    if (counting.load(std::memory_order_relaxed))
        inUse -= static_cast<std::ptrdiff_t>(malloc_usable_size(p));
    std::free(p);
}

// The highest heap use above the start while `work` runs.
template <typename Work>
std::size_t peakDuring(Work work)
{
    inUse = 0;
    peak = 0;
    counting = true;
    work();
    counting = false;
    return static_cast<std::size_t>(peak.load());
}
} // namespace heap

void* operator new(std::size_t size)
{
    return heap::allocate(size);
}
void* operator new[](std::size_t size)
{
    return heap::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return heap::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    heap::release(p);
}
void operator delete[](void* p) noexcept
{
    heap::release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    heap::release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    heap::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    heap::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    heap::release(p);
}

namespace {

constexpr std::uint16_t kDivision = 24;

EventList makeDump(std::size_t count, std::size_t size)
{
    EventList events(count);
    for (std::size_t i = 0; i < count; ++i) {
        midi::event& event = events[i];
        event.resize(size);
        for (std::size_t j = 0; j < size; ++j)
            event[j] = static_cast<std::uint8_t>((i + j * 7) & 0x7F);
        event.front() = 0xF0;
        event.back() = 0xF7;
        event.setOffset(i % 3);
    }
    return events;
}

bool saveDump(const std::string& path, const EventList& events)
{
    ZKMidiFileWriter writer(path, kDivision);
    writer.beginTrack();
    const std::string name = "Benchmark";
    writer.writeMetaEvent(0x03, buffer(name.begin(), name.end()), false);
    bool first = true;
    for (const midi::event& event : events) {
        writer.writeEvent(event, first ? 2 : event.offset());
        first = false;
    }
    writer.endTrack();
    return writer.close();
}

std::size_t openDump(const std::string& path, EventList& events)
{
    ZKMidiFileReader reader(path, ferrowick::kDumpFileLimit);
    if (reader.trackCount() > 1 || !reader.readTrackHeader())
        return 0;
    std::uint8_t type = 0;
    buffer data;
    while (reader.readMetaEvent(type, data)) {}
    reader.readEvents(events);
    return events.size();
}

// A dump file on disk for the length of one benchmark.
class DumpFile {
public:
    DumpFile(std::size_t count, std::size_t size)
        : m_path(
              (std::filesystem::temp_directory_path() / ("smf_bench_" + std::to_string(::getpid()) + "_" +
                                                         std::to_string(count) + "x" + std::to_string(size) + ".mid"))
                  .string()),
          m_events(makeDump(count, size))
    {
        m_written = saveDump(m_path, m_events);
    }
    ~DumpFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    bool written() const { return m_written; }
    const std::string& path() const { return m_path; }
    const EventList& events() const { return m_events; }
    std::size_t bytes() const { return static_cast<std::size_t>(std::filesystem::file_size(m_path)); }

private:
    std::string m_path;
    EventList m_events;
    bool m_written = false;
};

void BM_SmfWrite(benchmark::State& state)
{
    DumpFile file(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    if (!file.written())
        state.SkipWithError("cannot write the dump file");
    for (auto _ : state) {
        if (!saveDump(file.path(), file.events()))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes()));
}

void BM_SmfRead(benchmark::State& state)
{
    DumpFile file(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    if (!file.written())
        state.SkipWithError("cannot write the dump file");
    const std::size_t peakBytes = heap::peakDuring([&file] {
        EventList events;
        openDump(file.path(), events);
    });
    for (auto _ : state) {
        EventList events;
        if (openDump(file.path(), events) != file.events().size())
            state.SkipWithError("events missing");
        benchmark::DoNotOptimize(events.data());
    }
    const std::size_t fileBytes = file.bytes();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peakBytes) / 1e6;
    state.counters["peak_per_file_byte"] = static_cast<double>(peakBytes) / static_cast<double>(fileBytes);
}

// The floor to compare with: the same bytes in one read or one write.
void BM_PlainCopy(benchmark::State& state, bool reading)
{
    DumpFile file(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    std::vector<char> bytes(file.bytes());
    const std::string copy = file.path() + ".copy";
    for (auto _ : state) {
        if (reading) {
            std::ifstream in(file.path(), std::ios::binary);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        } else {
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_PlainRead(benchmark::State& state)
{
    BM_PlainCopy(state, true);
}
void BM_PlainWrite(benchmark::State& state)
{
    BM_PlainCopy(state, false);
}

// The two dump shapes that matter: a few large messages (an operating system)
// and many short ones (presets).
void dumpShapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"count", "size"});
    b->Args({32, 256 * 1024});
    b->Args({100000, 100});
    b->Args({1000000, 8}); // the worst shape: the cost per event outweighs the bytes
}

// Growing files of each shape: MB/s must stay flat.
void sizeSweep(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"count", "size"});
    for (long count : {1000, 10000, 100000, 400000})
        b->Args({count, 100});
    for (long count : {2, 8, 32, 128})
        b->Args({count, 256 * 1024});
}

} // namespace

BENCHMARK(BM_SmfRead)->Apply(dumpShapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmfWrite)->Apply(dumpShapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Apply(dumpShapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Apply(dumpShapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmfRead)->Name("BM_SmfReadSweep")->Apply(sizeSweep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmfWrite)->Name("BM_SmfWriteSweep")->Apply(sizeSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
