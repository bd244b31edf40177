#pragma once

// Standard output that could not be written (a full disk, /dev/full, a
// closed pipe) is a failure like any other: the companions say so and end
// with status 1, instead of a success whose output is gone.

#include <iosfwd>
#include <string_view>

namespace companion {

constexpr std::string_view kCannotWriteStandardOutput = "Cannot write to standard output.";

// Flushes `out` and answers whether everything written to it so far has
// reached it. Long outputs ask between their parts, and stop when it has not.
bool standardOutputHolds(std::ostream& out);

// The program's exit status once its command has run: `status`, or 1 when
// a command that succeeded lost some of its output, said on `errors` as
// "PROGRAM: Cannot write to standard output.". A command that failed has
// said why already and keeps its status. Every companion's main ends here.
int finishStandardOutput(int status, std::ostream& out, std::ostream& errors, std::string_view program);

} // namespace companion
