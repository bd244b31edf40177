#include "ferrowick/cli/ProcedureRunner.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ferrowick {

void runProcedure(DumpProcedures& procedures, void (DumpProcedures::*procedure)(), CompanionDumpView& view,
                  companion::TerminalLine& line, const std::function<ProgressLine()>& progressText,
                  const companion::InterruptWatch* interrupts)
{
    bool stopAsked = false;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        (procedures.*procedure)();
        ended = true;
    });

    // Timer 1. Unlike the dialog's, it keeps ticking until the procedure has
    // ended: a tick after the procedure has let go of the bar does nothing.
    int period = 0;
    view.runOnUi([&] { period = view.timerPeriod(); });
    while (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(period));
        if (interrupts != nullptr && interrupts->interrupted() && !stopAsked) {
            stopAsked = true;
            line.print("Stopping after the message on its way (Ctrl-C again ends the program at once).");
            procedures.OnStop();
        }
        view.runOnUi([&] {
            procedures.OnTimer();
            period = view.timerPeriod();
            if (view.progressShown()) {
                const ProgressLine progress = progressText();
                line.progress(progress.text, progress.milestone);
            }
        });
    }
    worker.join();
    line.clearProgress();
}

} // namespace ferrowick
