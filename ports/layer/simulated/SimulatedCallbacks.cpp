/*
 * Carries reports from the threads that cause them to the one that runs the callbacks, with two
 * counters: how many were posted, and up to which number they count as run. A report without a
 * callback raises the first counter but is not queued. runPosted raises the second after each
 * batch, and passUncalled covers numbers that left nothing to run.
 */
#include "ports/layer/simulated/SimulatedCallbacks.h"

#include <algorithm>

namespace portlayer::simulated {

std::uint64_t CallbackQueue::post(MidiOutProc callback, DWORD_PTR handle, DWORD_PTR instance, UINT message,
                                  DWORD_PTR param1)
{
    if (callback != nullptr)
        m_pending.push_back({callback, nullptr, handle, instance, message, param1, 0});
    return ++m_posted;
}

std::uint64_t CallbackQueue::post(MidiInProc callback, DWORD_PTR handle, DWORD_PTR instance, UINT message,
                                  DWORD_PTR param1, DWORD_PTR param2)
{
    if (callback != nullptr)
        m_pending.push_back({nullptr, callback, handle, instance, message, param1, param2});
    return ++m_posted;
}

bool CallbackQueue::runPosted(std::unique_lock<std::mutex>& lock)
{
    if (m_pending.empty())
        return false;
    std::deque<Pending> batch;
    batch.swap(m_pending);
    const std::uint64_t upTo = m_posted;
    lock.unlock();
    for (const Pending& call : batch) {
        if (call.outCallback != nullptr)
            call.outCallback(reinterpret_cast<HMIDIOUT>(call.handle), call.message, call.instance, call.param1,
                             call.param2);
        else
            call.inCallback(reinterpret_cast<HMIDIIN>(call.handle), call.message, call.instance, call.param1,
                            call.param2);
    }
    lock.lock();
    // Report 4, posted by a callback while 1 to 3 run, is not counted here. The maximum keeps what
    // a forget() during the batch has set.
    m_delivered = std::max(m_delivered, upTo);
    return true;
}

bool CallbackQueue::passUncalled()
{
    // Does not look at m_pending, so it belongs after a runPosted that returned false.
    if (m_delivered == m_posted)
        return false;
    m_delivered = m_posted;
    return true;
}

void CallbackQueue::forget()
{
    m_pending.clear();
    // Dropped numbers count as run, so that nobody waits for them for ever.
    m_delivered = m_posted;
}

} // namespace portlayer::simulated
