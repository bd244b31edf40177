#pragma once

#include <functional>
#include <string>

#include "companion/InterruptWatch.h"
#include "companion/TerminalLine.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/cli/CompanionDumpView.h"

namespace ferrowick {

// The progress line, and where it stands (see TerminalLine::progress).
struct ProgressLine {
    std::string text;
    std::string milestone;
};

// Runs the receive or the transmit procedure as the dialog does: the
// procedure on a worker thread, and timer 1 on the calling thread, which
// here also draws the progress line with `progressText` while the
// procedure shows its bar. With `interrupts`, the first Ctrl-C is the Stop
// button. Returns when the procedure has ended.
void runProcedure(DumpProcedures& procedures, void (DumpProcedures::*procedure)(), CompanionDumpView& view,
                  companion::TerminalLine& line, const std::function<ProgressLine()>& progressText,
                  const companion::InterruptWatch* interrupts = nullptr);

} // namespace ferrowick
