#pragma once

// A recording test view with a timer: a thread stands in for the
// user-interface thread's timer 1 and ticks the procedures' OnTimer at the
// period last set, serialised with all other UI work through runOnUi.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "../ferrowick/RecordingDumpView.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/ToneOutput.h"

namespace ferrowick::testing {

class TickingView : public RecordingDumpView {
public:
    ~TickingView() override { stopTicking(); }

    void startTicking(DumpProcedures& procedures)
    {
        m_procedures = &procedures;
        m_ticker = std::thread([this] { tickLoop(); });
    }
    void stopTicking()
    {
        m_quit = true;
        if (m_ticker.joinable())
            m_ticker.join();
    }

    void setTimerPeriod(int milliseconds) override
    {
        RecordingDumpView::setTimerPeriod(milliseconds);
        m_period = milliseconds;
        timerRunning = true;
    }

    void setProgressPosition(int position) override
    {
        RecordingDumpView::setProgressPosition(position);
        positions.push_back(position);
    }

    // Read or change what the UI thread owns, as the UI thread.
    template <typename Work>
    auto onUi(Work work)
    {
        decltype(work()) result{};
        runOnUi([&] { result = work(); });
        return result;
    }

    // Waits until `done` (asked on the UI thread) holds; false after `timeout`.
    bool waitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (onUi(done))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::vector<int> positions; // every progress position set, in order
    bool timerRunning = false;  // UI-thread state, like the dialog's QTimer
    int timerTicks = 0;

private:
    void tickLoop()
    {
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_period.load()));
            runOnUi([&] {
                if (!timerRunning)
                    return;
                ++timerTicks;
                if (!m_procedures->OnTimer())
                    timerRunning = false;
            });
        }
    }

    DumpProcedures* m_procedures = nullptr;
    std::thread m_ticker;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_period{40};
};

// Remembers the tones and keeps their length, like the real player.
class RecordingTones : public TonePlayer {
public:
    void playTone(int frequencyHz, int durationMs) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tones.emplace_back(frequencyHz, durationMs);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    }
    std::vector<std::pair<int, int>> tones() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tones;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_tones;
};

} // namespace ferrowick::testing
