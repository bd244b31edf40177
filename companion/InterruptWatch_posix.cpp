// The POSIX half of InterruptWatch.h.
#include "companion/InterruptWatch.h"

#include <atomic>
#include <csignal>

namespace companion {

namespace {

// What the handler touches: a lock-free flag, and the handler it hands the
// second signal to. Set while no watch's handler is installed.
std::atomic<bool> gInterrupted{false};
struct sigaction gPrevious = {};
static_assert(std::atomic<bool>::is_always_lock_free, "written in a signal handler");

// Only async-signal-safe calls: the next SIGINT goes to the previous handler.
void noteInterrupt(int)
{
    gInterrupted = true;
    ::sigaction(SIGINT, &gPrevious, nullptr);
}

} // namespace

InterruptWatch::InterruptWatch()
{
    gInterrupted = false;
    struct sigaction action = {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &gPrevious);
}

InterruptWatch::~InterruptWatch()
{
    ::sigaction(SIGINT, &gPrevious, nullptr);
}

bool InterruptWatch::interrupted() const
{
    return gInterrupted;
}

} // namespace companion
