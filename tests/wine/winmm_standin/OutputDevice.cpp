#include "OutputDevice.h"

#include <algorithm>

namespace standin {

namespace {

// Bytes handed to the cable at a time.
constexpr std::size_t kChunk = 32;

std::size_t shortMessageLength(std::uint8_t status)
{
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3;
    if (status == 0xF1 || status == 0xF3)
        return 2;
    return status == 0xF2 ? 3 : 1;
}

} // namespace

OutputDevice::OutputDevice(Driver& driver, unsigned id, Client client)
    : m_driver(driver), m_id(id), m_client(client), m_thread([this] { wireLoop(); })
{
    m_client.call(handle(), MOM_OPEN, 0, 0);
}

OutputDevice::~OutputDevice() = default;

MMRESULT OutputDevice::shortMsg(DWORD message)
{
    if (m_driver.removed(m_id))
        return MMSYSERR_NODRIVER;
    // It waits for the long messages before it, as a driver's does.
    std::lock_guard wire(m_wire);
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
                             static_cast<std::uint8_t>(message >> 16)};
    m_driver.carry(m_id, bytes, shortMessageLength(bytes[0]));
    return MMSYSERR_NOERROR;
}

MMRESULT OutputDevice::longMsg(MIDIHDR* header)
{
    if (m_driver.removed(m_id))
        return MMSYSERR_NODRIVER;
    if (!(header->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    if (header->dwFlags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    if (m_driver.options().fault == Fault::Synchronous) {
        // A driver that sends the whole message before it returns, and
        // reports it done inside the call.
        std::lock_guard wire(m_wire);
        send(header);
        giveBack(header);
        return MMSYSERR_NOERROR;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(header);
    }
    m_changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT OutputDevice::reset()
{
    if (m_driver.removed(m_id))
        return MMSYSERR_NODRIVER;
    std::unique_lock lock(m_mutex);
    m_resetting = true;
    m_changed.notify_all();
    // Every queued message comes back before the call returns.
    m_changed.wait(lock, [&] { return m_queue.empty(); });
    m_resetting = false;
    return MMSYSERR_NOERROR;
}

void OutputDevice::wake()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

MMRESULT OutputDevice::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue.empty())
            return MIDIERR_STILLPLAYING;
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_driver.closed(this);
    m_client.call(handle(), MOM_CLOSE, 0, 0);
    return MMSYSERR_NOERROR;
}

void OutputDevice::wireLoop()
{
    for (;;) {
        MIDIHDR* header = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            header = m_queue.front();
        }
        {
            std::lock_guard wire(m_wire);
            const bool whole = !m_resetting && !m_driver.removed(m_id) && send(header);
            (void)whole; // a message cut short comes back done all the same, as drivers do
        }
        {
            std::lock_guard lock(m_mutex);
            m_queue.pop_front();
        }
        giveBack(header);
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
}

bool OutputDevice::send(MIDIHDR* header)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
    const std::size_t length = header->dwBufferLength;
    const auto start = Clock::now();
    const bool paced = !m_driver.options().instant;
    for (std::size_t sent = 0; sent < length;) {
        const std::size_t count = std::min(kChunk, length - sent);
        m_driver.carry(m_id, bytes + sent, count);
        sent += count;
        if (!paced)
            continue;
        // Chunk by chunk on an absolute schedule: the next is due when these
        // bytes have had their time on the wire.
        std::unique_lock lock(m_mutex);
        if (m_changed.wait_until(lock, start + wireTime(sent), [&] { return m_resetting || m_driver.removed(m_id); }))
            return false;
    }
    return !m_driver.removed(m_id);
}

void OutputDevice::giveBack(MIDIHDR* header)
{
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    m_client.call(handle(), MOM_DONE, reinterpret_cast<DWORD_PTR>(header), 0);
}

} // namespace standin
