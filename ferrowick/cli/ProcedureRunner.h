#pragma once

#include <functional>
#include <string>

#include "companion/InterruptWatch.h"
#include "companion/TerminalLine.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/cli/CompanionDumpView.h"

namespace ferrowick {

// Runs the receive or the transmit procedure as the dialog does: the
// procedure on a worker thread, and timer 1 on the calling thread, which
// here also draws the progress line with `progressText` while the
// procedure shows its bar. With `interrupts`, the first Ctrl-C is the Stop
// button. Returns when the procedure has ended.
void runProcedure(DumpProcedures& procedures, void (DumpProcedures::*procedure)(), CompanionDumpView& view,
                  companion::TerminalLine& line, const std::function<std::string()>& progressText,
                  const companion::InterruptWatch* interrupts = nullptr);

} // namespace ferrowick
