// Ferrowick's document on large dumps: Open and Save As (which also reads
// the new file back, flushes it to the disk and renames it into place),
// against the same save without the read-back; and the view refresh,
// where a window makes only the rows it shows while building every row text
// is the cost a list that copies all rows would pay.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "ferrowick/DumpDocument.h"
#include "files/ReplacingFile.h"
#include "smf/ZKMidiFileWriter.h"
#include "midi/byte_rules.h"
#include "tests/ferrowick/RecordingDumpView.h"

namespace {

using ferrowick::DumpDocument;
using ferrowick::testing::RecordingDumpView;

// A list view that, like the window's, makes only the rows on screen.
class VisibleRowsView : public RecordingDumpView {
public:
    void showEvents(BrelkinDumptype& dumptype) override
    {
        rows.clear();
        for (std::size_t i = 0; i < dumptype.eventCount() && i < 20; ++i)
            rows.push_back({std::to_string(i), std::string(dumptype.eventHeader(i, ferrowick::kHeaderColumnBytes)),
                            std::to_string(dumptype.eventLength(i))});
    }
};

void fillKorvelDump(DumpDocument& document, std::size_t count, std::size_t size)
{
    EventList events(count);
    for (std::size_t i = 0; i < count; ++i) {
        midi::event& event = events[i];
        event.assign(size, static_cast<std::uint8_t>(i & 0x7F));
        event[0] = 0xF0;
        event[1] = midi::kBrelkinMakerId;
        event[2] = 0x00;
        event[3] = 0x59;
        event[4] = 0x00;
        event.back() = 0xF7;
    }
    document.replaceEvents(std::move(events));
}

std::string scratchPath()
{
    return (std::filesystem::temp_directory_path() /
            ("ferrowick_document_bench_" + std::to_string(::getpid()) + ".mid"))
        .string();
}

void BM_DocumentSave(benchmark::State& state)
{
    RecordingDumpView view;
    DumpDocument document(view);
    fillKorvelDump(document, static_cast<std::size_t>(state.range(0)), 100);
    const std::string path = scratchPath();
    for (auto _ : state) {
        if (!document.saveDumpFile(path))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

// What Save As did before it read its file back: the same events written
// and committed, with nothing compared. Save As should cost at most 1.3
// times this.
void BM_SaveWithoutReadBack(benchmark::State& state)
{
    RecordingDumpView view;
    DumpDocument document(view);
    fillKorvelDump(document, static_cast<std::size_t>(state.range(0)), 100);
    const std::string path = scratchPath();
    for (auto _ : state) {
        files::ReplacingFile file(path);
        {
            ZKMidiFileWriter writer(file.descriptor(), 24);
            writer.beginTrack();
            for (const midi::event& event : document.events())
                writer.writeEvent(event, event.offset());
            writer.endTrack();
            if (!writer.close())
                state.SkipWithError("write failed");
        }
        if (!file.commit())
            state.SkipWithError("commit failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

void BM_DocumentOpen(benchmark::State& state)
{
    RecordingDumpView view;
    DumpDocument source(view);
    fillKorvelDump(source, static_cast<std::size_t>(state.range(0)), 100);
    const std::string path = scratchPath();
    if (!source.saveDumpFile(path))
        state.SkipWithError("cannot write the dump file");
    for (auto _ : state) {
        VisibleRowsView openView;
        DumpDocument document(openView);
        if (!document.openDumpFile(path))
            state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

template <typename View>
void BM_UpdateView(benchmark::State& state)
{
    View view;
    DumpDocument document(view);
    fillKorvelDump(document, static_cast<std::size_t>(state.range(0)), 100);
    for (auto _ : state)
        document.updateView(ferrowick::DocumentState::Loaded);
}

} // namespace

BENCHMARK(BM_DocumentSave)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithoutReadBack)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentOpen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UpdateView, VisibleRowsView)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_UpdateView, RecordingDumpView)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
