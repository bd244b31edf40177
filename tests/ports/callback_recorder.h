/*
 * Turns a port's C-style callbacks into a list that a test can query from another thread. The port
 * is opened with inEntry or outEntry and the value of instance(); each call finds its recorder
 * through that value, and add() decodes the report, runs onReport and then stores it. The test
 * reads the list through waitFor() and reports(), which share a mutex with the storing step.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ports/layer/port_layer.h"

// Keeps every report a port sends to its callback, with the bytes of a
// returned buffer as they were at that moment.
class CallbackRecorder {
public:
    struct Report {
        portlayer::UINT message = 0;
        portlayer::DWORD_PTR param1 = 0;
        // Not owned, and null for the other messages, whose param1 is not read as a pointer here.
        portlayer::MIDIHDR* header = nullptr; // MIM_LONGDATA, MOM_DONE
        std::vector<std::uint8_t> recorded;   // MIM_LONGDATA
        std::thread::id thread;
    };

    // Called inside the callback, on the backend's thread.
    std::function<void(const Report&)> onReport;

    static void inEntry(portlayer::HMIDIIN, portlayer::UINT message, portlayer::DWORD_PTR instance,
                        portlayer::DWORD_PTR param1, portlayer::DWORD_PTR)
    {
        reinterpret_cast<CallbackRecorder*>(instance)->add(message, param1);
    }
    static void outEntry(portlayer::HMIDIOUT, portlayer::UINT message, portlayer::DWORD_PTR instance,
                         portlayer::DWORD_PTR param1, portlayer::DWORD_PTR)
    {
        reinterpret_cast<CallbackRecorder*>(instance)->add(message, param1);
    }
    // The port keeps this as a bare address, so the recorder must outlive the last callback.
    portlayer::DWORD_PTR instance() { return reinterpret_cast<portlayer::DWORD_PTR>(this); }

    // Returns copies in order of arrival, so the caller can go through them without the lock while
    // more come in.
    std::vector<Report> reports(portlayer::UINT message) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Report> matching;
        for (const Report& report : m_reports)
            if (report.message == message)
                matching.push_back(report);
        return matching;
    }

    // Polls until `count` reports of `message` have come, up to 10 s.
    bool waitFor(portlayer::UINT message, std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Counts everything since construction, as the list is never cleared: to wait for a second
        // report, pass 2, not 1.
        while (reports(message).size() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    void add(portlayer::UINT message, portlayer::DWORD_PTR param1)
    {
        Report report{message, param1, nullptr, {}, std::this_thread::get_id()};
        if (message == portlayer::MIM_LONGDATA || message == portlayer::MOM_DONE)
            report.header = reinterpret_cast<portlayer::MIDIHDR*>(param1);
        // The bytes are copied now because the owner may queue the buffer again, and new input
        // would overwrite them.
        if (message == portlayer::MIM_LONGDATA)
            report.recorded.assign(report.header->lpData, report.header->lpData + report.header->dwBytesRecorded);
        // Runs before the lock is taken, so the hook may call reports() without deadlock, and
        // before the report is stored, so once waitFor() sees a report its hook has finished.
        if (onReport)
            onReport(report);
        std::lock_guard lock(m_mutex);
        m_reports.push_back(std::move(report));
    }

    mutable std::mutex m_mutex;
    std::vector<Report> m_reports;
};
