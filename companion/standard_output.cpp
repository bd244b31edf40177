/*
 * Flushes the output before judging it, since a write error may only show then.
 */
#include "companion/standard_output.h"

#include <ostream>

namespace companion {

bool standardOutputHolds(std::ostream& out)
{
    out.flush();
    return static_cast<bool>(out);
}

int finishStandardOutput(int status, std::ostream& out, std::ostream& errors, std::string_view program)
{
    // The flush stands first so that it also happens for a failed command.
    if (standardOutputHolds(out) || status != 0)
        return status;
    errors << program << ": " << kCannotWriteStandardOutput << std::endl;
    return 1;
}

} // namespace companion
