// How long Ferrowick's dialog takes to show a big dump: updateView on a
// document of 100,000 events with the real dialog and list model, on the
// offscreen platform, including the repaint of the visible rows. The
// target is well under 50 ms per refresh, so the window stays fluid.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "ferrowick/DumpDocument.h"
#include "ferrowick/qt/Controller.h"
#include <QAbstractItemView>

namespace {

EventList bigDump(std::size_t count)
{
    EventList events(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t bytes[] = {0xF0, 0x31, 0x00, 0x59, 0x00, static_cast<std::uint8_t>(i & 0x7F), 0xF7};
        events[i] = midi::event(std::begin(bytes), std::end(bytes));
    }
    return events;
}

// The dialog on screen with a dump of `count` events in its document.
std::unique_ptr<Controller> dialogWithDump(std::size_t count)
{
    auto dialog = std::make_unique<Controller>();
    dialog->show();
    ferrowick::DumpDocument& doc = dialog->document();
    doc.replaceEvents(bigDump(count));
    doc.updateView(ferrowick::DocumentState::Loaded);
    return dialog;
}

void BM_UpdateViewLoaded(benchmark::State& state)
{
    const auto owner = dialogWithDump(static_cast<std::size_t>(state.range(0)));
    Controller& dialog = *owner;
    ferrowick::DumpDocument& doc = dialog.document();
    for (auto _ : state) {
        doc.updateView(ferrowick::DocumentState::Loaded);
        dialog.repaint(); // the list paints its visible rows now
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateViewLoaded)->Arg(100000)->Unit(benchmark::kMillisecond);

// The list scrolled to its end: rows far down are made as cheaply as the first.
void BM_ScrollToLastRow(benchmark::State& state)
{
    const auto owner = dialogWithDump(static_cast<std::size_t>(state.range(0)));
    Controller& dialog = *owner;
    auto* list = dialog.findChild<QAbstractItemView*>(QString::number(ferrowick::kEventsList));
    bool atEnd = false;
    for (auto _ : state) {
        atEnd ? list->scrollToTop() : list->scrollToBottom();
        atEnd = !atEnd;
        dialog.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ScrollToLastRow)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
