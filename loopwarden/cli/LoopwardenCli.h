#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace loopwarden {

// loopwarden-cli: the loopback test in a terminal. `arguments` come without
// the program's name; `interactive` says whether `out` is a terminal (for
// the progress line). Returns the exit status: 0 when the interface passed,
// 1 when it failed, 2 for a mistake on the command line.
int runLoopwardenCli(std::span<const std::string> arguments, std::ostream& out, std::ostream& err, bool interactive);

} // namespace loopwarden
