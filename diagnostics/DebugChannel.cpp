/*
 * Queues debug text under a mutex until flush() hands it to the sink, or to stderr without one, or
 * take() removes it. Text written while the channel is disabled is dropped, not kept for later.
 */
#include "diagnostics/DebugChannel.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace diagnostics {

void DebugChannel::write(std::string_view text)
{
    if (!enabled())
        return;
    std::lock_guard lock(m_mutex);
    m_queued.append(text);
}

void DebugChannel::flush()
{
    std::string text;
    Sink sink;
    {
        std::lock_guard lock(m_mutex);
        if (m_queued.empty())
            return;
        // Text and sink are taken out under the lock but used after it, so a sink may itself call
        // write().
        text.swap(m_queued);
        sink = m_sink;
    }
    if (sink) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string DebugChannel::take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_queued, {});
}

void DebugChannel::setSink(Sink sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

DebugChannel& debugChannel()
{
    static DebugChannel channel;
    return channel;
}

bool enableFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // Unset, empty and "0" leave the channel as it was; they do not disable it.
    const bool on = value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
    if (on)
        debugChannel().enable(true);
    return on;
}

} // namespace diagnostics
