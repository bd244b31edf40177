// How fast `ferrowick-cli info` prints the rows of a long list: a million
// 8-byte messages, the shape whose rows cost the most against the file's
// size. The rows go to /dev/null, so the figure is the printer's own.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "ferrowick/DumpDocument.h"
#include "ferrowick/cli/TerminalDumpView.h"

namespace {

void BM_InfoRows(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::ofstream out("/dev/null");
    std::ostringstream err;
    ferrowick::TerminalDumpView view(out, err);
    ferrowick::DumpDocument document(view);
    const std::uint8_t bytes[] = {0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x02, 0xF7};
    document.replaceEvents(EventList(count, midi::event(std::begin(bytes), std::end(bytes))));
    document.updateView(ferrowick::DocumentState::Loaded);
    for (auto _ : state)
        view.printWindow();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_InfoRows)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
