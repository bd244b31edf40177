#include "ports/layer/buffers/PacedSysexSender.h"

#include <algorithm>

namespace portlayer {

using Clock = std::chrono::steady_clock;

PacedSysexSender::PacedSysexSender(SysexSink& sink, Notify notify, double bytesPerSecond)
    : m_sink(sink), m_notify(std::move(notify)),
      m_byteTime(static_cast<std::chrono::nanoseconds::rep>(1e9 / bytesPerSecond + 0.5)),
      m_catchUpTime(m_byteTime * static_cast<long>(kCatchUpBytes)), m_wireFreeAt(Clock::now()),
      m_thread([this] { run(); })
{}

PacedSysexSender::~PacedSysexSender()
{
    stop();
}

MMRESULT PacedSysexSender::queue(MIDIHDR* header)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_gone)
            return MMSYSERR_NODRIVER;
        if (m_stopping)
            return MMSYSERR_ERROR;
        header->dwBytesRecorded.store(0);
        header->dwFlags.store((header->dwFlags.load() & ~MHDR_DONE) | MHDR_INQUEUE);
        m_queue.push_back(header);
    }
    m_changed.notify_all();
    return MMSYSERR_NOERROR;
}

void PacedSysexSender::wireUsed(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    // Between messages the wire may have been idle; during one, the bytes
    // take their place in its schedule.
    if (m_queue.empty())
        m_wireFreeAt = std::max(Clock::now(), m_wireFreeAt);
    m_wireFreeAt += m_byteTime * static_cast<long>(bytes);
}

void PacedSysexSender::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable() && !isSenderThread())
        m_thread.join();
}

void PacedSysexSender::portGone()
{
    {
        std::lock_guard lock(m_mutex);
        m_gone = true;
        m_stopping = true;
    }
    m_changed.notify_all();
}

bool PacedSysexSender::gone() const
{
    std::lock_guard lock(m_mutex);
    return m_gone;
}

void PacedSysexSender::run()
{
    m_notify(MOM_OPEN, 0);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            break;
        sendMessage(m_queue.front(), lock);
    }
    while (!m_queue.empty())
        giveBack(m_queue.front(), 0, lock);
    lock.unlock();
    m_notify(MOM_CLOSE, 0);
}

// Called with the lock held; it is let go while a chunk is written and
// while the wire is busy, so that callers can queue and stop meanwhile.
void PacedSysexSender::sendMessage(MIDIHDR* header, std::unique_lock<std::mutex>& lock)
{
    const std::size_t total = header->dwBufferLength;
    std::size_t sent = 0;
    // The schedule starts when the wire is free, and not before now.
    m_wireFreeAt = std::max(Clock::now(), m_wireFreeAt);
    while (sent < total && waitForWire(lock)) {
        const std::size_t size = std::min(kMaxChunkBytes, total - sent);
        limitLag(Clock::now());
        lock.unlock();
        const bool written = m_sink.sendChunk(header->lpData + sent, size);
        lock.lock();
        if (!written) {
            m_gone = true;
            m_stopping = true;
            break;
        }
        // Counted from the schedule, not from the end of the write.
        m_wireFreeAt += m_byteTime * static_cast<long>(size);
        sent += size;
        // What has left, for a port that goes away before the end.
        header->dwBytesRecorded.store(static_cast<DWORD>(sent));
    }
    if (sent == total) {
        lock.unlock();
        m_sink.flush();
        lock.lock();
        waitForWire(lock); // the last chunk's own wire time
    }
    giveBack(header, bytesOnTheWire(sent), lock);
}

std::size_t PacedSysexSender::bytesOnTheWire(std::size_t sent) const
{
    const auto stillToGo = m_wireFreeAt - Clock::now();
    if (stillToGo <= Clock::duration::zero())
        return sent;
    const auto waiting = static_cast<std::size_t>((stillToGo + m_byteTime - std::chrono::nanoseconds(1)) / m_byteTime);
    return sent > waiting ? sent - waiting : 0;
}

void PacedSysexSender::limitLag(Clock::time_point now)
{
    m_wireFreeAt = std::max(m_wireFreeAt, now - m_catchUpTime);
}

bool PacedSysexSender::waitForWire(std::unique_lock<std::mutex>& lock)
{
    // Short messages may move the time on while we wait, hence the loop.
    while (!m_stopping && Clock::now() < m_wireFreeAt)
        m_changed.wait_until(lock, m_wireFreeAt);
    return !m_stopping;
}

void PacedSysexSender::giveBack(MIDIHDR* header, std::size_t bytesLeft, std::unique_lock<std::mutex>& lock)
{
    m_queue.pop_front();
    header->dwBytesRecorded.store(static_cast<DWORD>(bytesLeft));
    header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
    lock.unlock();
    m_notify(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    lock.lock();
}

} // namespace portlayer
