#pragma once

// The process's one channel for debugging texts: the MIDI classes' trace
// lines ("MIM_LONGDATA:", "no add!", "midiOutLongMsg() - Asynchron!!!")
// and the like. It is off unless switched on (the companions' --verbose,
// the windows' FERROWICK_DEBUG or LOOPWARDEN_DEBUG). When on, a text is
// only queued, which any thread may do, a MIDI callback too; flush writes
// the queue in one piece, and its callers run it on their own threads
// (the workers, the end of a program), never on a callback thread.
//
// Process-wide as standard error itself is: the callbacks that write here
// have no other way to reach it.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace diagnostics {

class DebugChannel {
public:
    // Where flush writes; standard error unless a test puts its own.
    using Sink = std::function<void(std::string_view)>;

    void enable(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled.load(std::memory_order_relaxed); }

    // Queues `text` when the channel is on; does nothing otherwise.
    void write(std::string_view text);
    // Writes what is queued to the sink, in one piece.
    void flush();

    // Takes the queued texts without writing them (tests).
    std::string take();
    // Replaces the sink; an empty one stands for standard error.
    void setSink(Sink sink);

private:
    std::atomic<bool> m_enabled{false};
    std::mutex m_mutex;
    std::string m_queued;
    Sink m_sink;
};

DebugChannel& debugChannel();

// Shorthands for the MIDI classes.
inline void debug(std::string_view text)
{
    debugChannel().write(text);
}
inline void flushDebug()
{
    debugChannel().flush();
}

// Switches the channel on when environment variable `name` is set and not
// empty or "0" (the windows' FERROWICK_DEBUG, LOOPWARDEN_DEBUG). True when
// it did.
bool enableFromEnvironment(const char* name);

} // namespace diagnostics
