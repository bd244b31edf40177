// The Windows half of InterruptWatch.h.
#include "companion/InterruptWatch.h"

#include <atomic>

#include <windows.h>

namespace companion {

namespace {

std::atomic<bool> gInterrupted{false};

// Runs on a thread of its own. TRUE: handled; FALSE: the next handler, in
// the end the system's, which ends the process.
BOOL WINAPI noteInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    return gInterrupted.exchange(true) ? FALSE : TRUE;
}

} // namespace

InterruptWatch::InterruptWatch()
{
    gInterrupted = false;
    ::SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    ::SetConsoleCtrlHandler(noteInterrupt, FALSE);
}

bool InterruptWatch::interrupted() const
{
    return gInterrupted;
}

} // namespace companion
