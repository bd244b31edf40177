/*
 * Moves incoming MIDI bytes into the callers' MIDIHDR buffers and reports the results through
 * m_notify. SysEx goes through fill() into the front buffer, and what finds no room waits in
 * m_held until service() moves it on. State changes under m_mutex, while finished buffers are
 * collected in a local list and reported after unlocking. A reset has two halves: requestReset()
 * sets the queued buffers aside, then service() reports them and releases waitForReset().
 */
#include "ports/layer/buffers/InputBufferQueue.h"

#include "diagnostics/DebugChannel.h"
#include "midi/byte_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace portlayer {

namespace {

using midi::kFirstRealTime;
using midi::kSysexEnd;
using midi::kSysexStart;

// Among the held SysEx bytes, where a status byte cut a message: a byte
// that no SysEx holds (an undefined status), and that no buffer receives.
constexpr std::uint8_t kCutMark = 0xF4;

} // namespace

InputBufferQueue::InputBufferQueue(Notify notify, Wake wake, std::size_t maxHeldBytes)
    : m_notify(std::move(notify)), m_wake(std::move(wake)), m_maxHeld(maxHeldBytes)
{}

void InputBufferQueue::addBuffer(MIDIHDR* header)
{
    bool bytesWaiting;
    {
        std::lock_guard lock(m_mutex);
        header->dwBytesRecorded.store(0);
        header->dwFlags.store((header->dwFlags.load() & ~MHDR_DONE) | MHDR_INQUEUE);
        m_queued.push_back(header);
        bytesWaiting = m_heldStart < m_held.size();
    }
    // Held bytes move only in service(), so the reader has to be woken for them. With nothing
    // held, the next receiveSysex() fills the buffer directly.
    if (bytesWaiting)
        m_wake();
}

void InputBufferQueue::start()
{
    std::lock_guard lock(m_mutex);
    // A repeated start keeps the first time origin, so timestamps do not jump back in
    // mid-recording.
    if (!m_started) {
        m_started = true;
        m_startTime = std::chrono::steady_clock::now();
    }
}

std::uint64_t InputBufferQueue::requestReset()
{
    std::uint64_t ticket;
    {
        std::lock_guard lock(m_mutex);
        m_started = false;
        m_skipToNextF0 = false;
        m_sysexOpen = false;
        m_held.clear();
        m_heldStart = 0;
        // The buffers queued now are the ones this reset returns; buffers
        // added after it stay queued for the next start.
        m_resetting.insert(m_resetting.end(), m_queued.begin(), m_queued.end());
        m_queued.clear();
        // Tickets count upwards, so one service() can answer several: if tickets 1 and 2 are
        // pending, it sets m_resetsDone to 2 and both waiters are satisfied.
        ticket = ++m_resetsRequested;
    }
    m_wake();
    return ticket;
}

bool InputBufferQueue::waitForReset(std::uint64_t ticket, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // On a timeout the result is false and the buffers stay in m_resetting until service() or
    // returnAll() reports them.
    return m_resetDone.wait_for(lock, limit, [&] { return m_resetsDone >= ticket; });
}

void InputBufferQueue::receiveSysex(const std::uint8_t* data, std::size_t size)
{
    Returns returns;
    DWORD time;
    bool overflowed = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        if (m_skipToNextF0) {
            // The tail of a broken message is thrown away: from 10 20 F0 7E only F0 7E goes on,
            // and a chunk without F0 is dropped whole.
            const auto* start = static_cast<const std::uint8_t*>(std::memchr(data, kSysexStart, size));
            if (!start)
                return;
            size -= start - data;
            data = start;
            m_skipToNextF0 = false;
        }
        if (size == 0)
            return;
        m_sysexOpen = data[size - 1] != kSysexEnd;
        // Keep the arrival order: while older bytes wait, new ones wait behind them.
        const std::size_t taken = m_heldStart < m_held.size() ? 0 : fill(data, size, returns);
        // Whatever fill() left over is held: with 4 bytes of room and 10 arriving, 4 are taken and
        // 6 wait.
        overflowed = !hold(data + taken, size - taken);
        if (overflowed)
            m_skipToNextF0 = true; // the rest of the cut message must not join what was held
        time = millisecondsSinceStart();
    }
    notifyReturns(returns, time);
    if (overflowed)
        m_notify(MIM_ERROR, 0, time); // the port says that input was lost
}

void InputBufferQueue::receiveShort(DWORD packed)
{
    Returns returns;
    DWORD time;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        if (m_sysexOpen && static_cast<std::uint8_t>(packed) < kFirstRealTime)
            cutSysex(returns);
        time = millisecondsSinceStart();
    }
    // A buffer returned by the cut is reported before the short message that cut it, as on the
    // wire. SysEx bytes still in m_held are overtaken by the short message.
    notifyReturns(returns, time);
    m_notify(MIM_DATA, packed, time);
}

void InputBufferQueue::receiveCut()
{
    Returns returns;
    DWORD time;
    {
        std::lock_guard lock(m_mutex);
        // After a cut m_sysexOpen is false, so the short message that follows does not cut a
        // second time.
        if (!m_started || !m_sysexOpen)
            return;
        cutSysex(returns);
        time = millisecondsSinceStart();
    }
    notifyReturns(returns, time);
}

void InputBufferQueue::cutSysex(Returns& returns)
{
    m_sysexOpen = false;
    // The mark keeps the boundary for later: held bytes F0 01 02, a cut, then 05 06 fill one
    // buffer with F0 01 02 and put 05 06 in the next.
    if (m_heldStart < m_held.size())
        m_held.push_back(kCutMark); // the buffer that takes those bytes comes back there
    else if (!m_queued.empty() && m_queued.front()->dwBytesRecorded.load() > 0)
        returnFront(MIM_LONGDATA, returns);
}

void InputBufferQueue::inputLost()
{
    Returns returns;
    DWORD time;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        diagnostics::debug("MIDI input overflow, SysEx bytes lost\n");
        m_sysexOpen = false;
        m_held.clear();
        m_heldStart = 0;
        // Only a partly filled buffer carries the error; an untouched one stays queued for the
        // next message.
        if (!m_queued.empty() && m_queued.front()->dwBytesRecorded.load() > 0)
            returnFront(MIM_LONGERROR, returns);
        m_skipToNextF0 = true;
        time = millisecondsSinceStart();
    }
    notifyReturns(returns, time);
    // Whole messages may have gone too, with no buffer to show for them:
    // the port says that input was lost.
    m_notify(MIM_ERROR, 0, time);
}

void InputBufferQueue::service()
{
    Returns returns;
    DWORD time;
    std::uint64_t resetTicket = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_resetsDone < m_resetsRequested) {
            for (MIDIHDR* header : m_resetting)
                returns.push_back({markReturned(header), MIM_LONGDATA});
            m_resetting.clear();
            // Read before the callbacks run, so a reset requested from inside one gets a higher
            // ticket and waits for the next service().
            resetTicket = m_resetsRequested;
        } else if (m_heldStart < m_held.size()) {
            // Taken bytes are skipped by moving m_heldStart instead of erasing them: if 3 of 10
            // are taken, the other 7 start at index 3.
            m_heldStart += fill(m_held.data() + m_heldStart, m_held.size() - m_heldStart, returns);
            if (m_heldStart == m_held.size()) {
                m_held.clear();
                m_heldStart = 0;
            }
        }
        time = millisecondsSinceStart();
    }
    notifyReturns(returns, time);
    // Completion is announced only after the callbacks, or a waiter could go on while its buffers
    // were still being reported.
    if (resetTicket) {
        std::lock_guard lock(m_mutex);
        m_resetsDone = resetTicket;
        m_resetDone.notify_all();
    }
}

void InputBufferQueue::returnAll()
{
    Returns returns;
    DWORD time;
    {
        std::lock_guard lock(m_mutex);
        m_started = false;
        m_sysexOpen = false;
        m_held.clear();
        m_heldStart = 0;
        // Buffers set aside by a pending reset were queued earlier, so they go back first.
        for (MIDIHDR* header : m_resetting)
            returns.push_back({markReturned(header), MIM_LONGDATA});
        m_resetting.clear();
        while (!m_queued.empty())
            returnFront(MIM_LONGDATA, returns);
        time = millisecondsSinceStart();
    }
    notifyReturns(returns, time);
    std::lock_guard lock(m_mutex);
    // Pending resets count as done too, which frees their waiters before the time limit.
    m_resetsDone = m_resetsRequested;
    m_resetDone.notify_all();
}

std::size_t InputBufferQueue::heldBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_held.size() - m_heldStart;
}

// Copies bytes into the queued buffers, message by message, and returns
// how many were taken (fewer than `size` when the buffers ran out).
std::size_t InputBufferQueue::fill(const std::uint8_t* data, std::size_t size, Returns& returns)
{
    std::size_t taken = 0;
    while (taken < size && !m_queued.empty()) {
        MIDIHDR* header = m_queued.front();
        const DWORD used = header->dwBytesRecorded.load();
        if (data[taken] == kCutMark) {
            ++taken;
            if (used > 0)
                returnFront(MIM_LONGDATA, returns);
            continue;
        }
        if (data[taken] == kSysexStart && used > 0) {
            // A new message begins while the buffer holds an unfinished one.
            returnFront(MIM_LONGDATA, returns);
            // The F0 is not consumed here; the next round meets it again with the following
            // buffer, or leaves it for hold() if there is none.
            continue;
        }
        // With a buffer of 8 holding 5 and 10 bytes left, the room is 3.
        const std::size_t room = std::min<std::size_t>(header->dwBufferLength - used, size - taken);
        std::size_t run = 0;
        bool ended = false;
        while (run < room) {
            const std::uint8_t byte = data[taken + run];
            // An F0 is accepted only as the first byte of an empty buffer; anywhere else it ends
            // the run.
            if ((byte == kSysexStart && (run > 0 || used > 0)) || byte == kCutMark)
                break;
            ++run;
            if (byte == kSysexEnd) {
                ended = true;
                break;
            }
        }
        std::memcpy(header->lpData + used, data + taken, run);
        header->dwBytesRecorded.store(used + static_cast<DWORD>(run));
        taken += run;
        // A long message spans buffers: 10 bytes into buffers of 8 come back as 8 and then 2. If
        // F7 is also the last byte that fits, the buffer still returns just once.
        if (ended || used + run == header->dwBufferLength)
            returnFront(MIM_LONGDATA, returns);
    }
    return taken;
}

void InputBufferQueue::returnFront(UINT message, Returns& returns)
{
    // The queue must not be empty here; callers check that first.
    MIDIHDR* header = m_queued.front();
    m_queued.pop_front();
    returns.push_back({markReturned(header), message});
}

MIDIHDR* InputBufferQueue::markReturned(MIDIHDR* header)
{
    // The flags change before the callback runs, so the owner sees a finished header there and can
    // queue it again.
    header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
    return header;
}

bool InputBufferQueue::hold(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return true;
    // Compacting waits until at least about half is consumed, so the bytes moved stay in
    // proportion to those dropped.
    if (m_heldStart > 0 && m_heldStart >= m_held.size() / 2) {
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(m_heldStart));
        m_heldStart = 0;
    }
    // The inner minimum keeps the subtraction from wrapping, since a cut mark is added without a
    // limit check and can take the waiting bytes past m_maxHeld. With a limit of 100 and 90
    // waiting, 25 new bytes leave room for 10: those are kept and the result is false.
    const std::size_t room = m_maxHeld - std::min(m_maxHeld, m_held.size() - m_heldStart);
    const bool fits = size <= room;
    if (!fits) {
        diagnostics::debug("MIDI input: no record buffer queued for too long, SysEx bytes dropped\n");
        size = room;
    }
    m_held.insert(m_held.end(), data, data + size);
    return fits;
}

DWORD InputBufferQueue::millisecondsSinceStart() const
{
    using namespace std::chrono;
    // A reset does not change the origin, so buffers it returns are still timed from the last
    // start().
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - m_startTime).count());
}

void InputBufferQueue::notifyReturns(const Returns& returns, DWORD time)
{
    // Must run unlocked: a callback that adds a buffer locks m_mutex, which is not recursive.
    for (const Returned& returned : returns)
        m_notify(returned.message, reinterpret_cast<DWORD_PTR>(returned.header), time);
}

} // namespace portlayer
