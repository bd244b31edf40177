#pragma once

// The reports of the simulated ports: posted in order under the backend's
// lock, and run on the backend's engine thread with that lock released, so
// that a callback may call the backend again. Every report takes a number,
// also one to a port opened without a callback, so that a caller (close)
// can wait until its own has run.

#include <cstdint>
#include <deque>
#include <mutex>

#include "ports/layer/port_layer.h"

namespace portlayer::simulated {

class CallbackQueue {
public:
    // --- with the backend's lock held ---
    std::uint64_t post(MidiOutProc callback, DWORD_PTR handle, DWORD_PTR instance, UINT message, DWORD_PTR param1);
    std::uint64_t post(MidiInProc callback, DWORD_PTR handle, DWORD_PTR instance, UINT message, DWORD_PTR param1,
                       DWORD_PTR param2);
    // Runs the reports posted so far, with `lock` released meanwhile. False
    // when there were none to run.
    bool runPosted(std::unique_lock<std::mutex>& lock);
    // Counts the reports to ports without a callback as run; true when
    // there were any.
    bool passUncalled();
    // Drops the reports not yet run.
    void forget();
    bool hasRun(std::uint64_t number) const { return m_delivered >= number; }

private:
    struct Pending {
        MidiOutProc outCallback = nullptr;
        MidiInProc inCallback = nullptr;
        DWORD_PTR handle = 0;
        DWORD_PTR instance = 0;
        UINT message = 0;
        DWORD_PTR param1 = 0;
        DWORD_PTR param2 = 0;
    };

    std::deque<Pending> m_pending;
    std::uint64_t m_posted = 0;
    std::uint64_t m_delivered = 0;
};

} // namespace portlayer::simulated
