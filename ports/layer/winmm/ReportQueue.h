#pragma once

// What winmm's callbacks report, queued for the backend's own thread: winmm
// forbids nearly every multimedia call inside its callbacks, so they only
// record what happened.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "ports/layer/port_layer.h"

namespace portlayer::winmm {

struct InPort;
struct OutPort;

struct Report {
    InPort* in; // one of the two is set
    OutPort* out;
    UINT message;
    DWORD_PTR param1;
    DWORD_PTR param2;
    bool ours; // reported by this backend (MOM_/MIM_OPEN, _CLOSE), not by winmm
};

class ReportQueue {
public:
    void push(const Report& report)
    {
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(report);
        }
        m_ready.notify_one();
    }
    // The next report, waiting at most `limit`; false when there was none.
    bool pop(Report& report, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (!m_ready.wait_for(lock, limit, [&] { return !m_reports.empty() || m_stopping; }) || m_reports.empty())
            return false;
        report = m_reports.front();
        m_reports.pop_front();
        return true;
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
    }
    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Report> m_reports;
    bool m_stopping = false;
};

} // namespace portlayer::winmm
