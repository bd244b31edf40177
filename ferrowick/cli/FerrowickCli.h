#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace companion {
class DiagnosticLines;
}

namespace ferrowick {

constexpr const char* kFerrowickCli = "ferrowick-cli";

// ferrowick-cli: Ferrowick's document and procedures in a terminal.
// `arguments` come without the program's name; `interactive` says whether
// `out` is a terminal (for progress lines). Returns the exit status: 0 on
// success, 1 when the command failed, 2 for a mistake on the command line.
// --verbose shows `diagnostics` (where there are any) and the status lines.
int runFerrowickCli(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
                    bool interactive, companion::DiagnosticLines* diagnostics = nullptr);

} // namespace ferrowick
