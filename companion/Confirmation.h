#pragma once

// Questions the companions ask before they do something to an instrument.

#include <istream>
#include <memory>

namespace companion {

// Reads one answer line: Enter or "y" ("yes", any case) says yes; anything
// else, and the end of the input, says no.
bool readYes(std::istream& in);

// The terminal itself, for an answer while standard input carries data
// (/dev/tty; the console on Windows). Null when the process has none, as
// under cron or a service.
std::unique_ptr<std::istream> openTerminalInput();

} // namespace companion
