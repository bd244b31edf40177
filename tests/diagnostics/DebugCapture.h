#pragma once

// Switches the debug channel on for a test and keeps what it writes, with
// the threads that wrote it; switches it off again at the end.

#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "diagnostics/DebugChannel.h"

namespace diagnostics::testing {

class DebugCapture {
public:
    DebugCapture()
    {
        debugChannel().take();
        debugChannel().setSink([this](std::string_view text) {
            std::lock_guard lock(m_mutex);
            m_written.append(text);
            m_writers.insert(std::this_thread::get_id());
        });
        debugChannel().enable(true);
    }
    ~DebugCapture()
    {
        debugChannel().enable(false);
        debugChannel().setSink({});
        debugChannel().take();
    }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // What was written so far, then what is still queued; both are taken.
    std::string take()
    {
        std::lock_guard lock(m_mutex);
        std::string text = std::exchange(m_written, {});
        return text + debugChannel().take();
    }
    // The threads that wrote (flushed) texts.
    std::set<std::thread::id> writers()
    {
        std::lock_guard lock(m_mutex);
        return m_writers;
    }

private:
    std::mutex m_mutex;
    std::string m_written;
    std::set<std::thread::id> m_writers;
};

} // namespace diagnostics::testing
