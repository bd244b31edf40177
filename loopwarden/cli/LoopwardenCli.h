#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace companion {
class DiagnosticLines;
}

namespace loopwarden {

// loopwarden-cli: the loopback test in a terminal. `arguments` come without
// the program's name; `interactive` says whether `out` is a terminal (for
// the progress line). Returns the exit status: 0 when the interface passed,
// 1 when it failed, 2 for a mistake on the command line. --verbose shows
// `diagnostics`, where there are any.
int runLoopwardenCli(std::span<const std::string> arguments, std::ostream& out, std::ostream& err, bool interactive,
                     companion::DiagnosticLines* diagnostics = nullptr);

} // namespace loopwarden
