/*
 * Turns the raw bytes of one cable into MIDI input callbacks. The driver hands bytes to receive,
 * which parses them one at a time with m_mutex held: short messages gather in m_status and m_data,
 * SysEx goes into the front queued buffer. What the client should hear is collected as a list of
 * reports and sent after m_mutex is released, so that a callback can queue a buffer again. Queued
 * buffers have to come back, through reset for example, before close succeeds.
 */
#include "InputDevice.h"

#include <fstream>
#include <iterator>

namespace standin {

namespace {

constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;

// The data bytes that follow a status byte.
int dataLength(std::uint8_t status)
{
    // The mask takes 0xC0 and 0xD0 together, the channel messages with one data byte: 0xD5 & 0xE0
    // is 0xC0, which gives 1, while 0x95 & 0xE0 is 0x80, which gives 2.
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 1 : 2;
    if (status == 0xF1 || status == 0xF3)
        return 1;
    return status == 0xF2 ? 2 : 0;
}

} // namespace

InputDevice::InputDevice(Driver& driver, unsigned id, Client client) : m_driver(driver), m_id(id), m_client(client)
{
    m_client.call(handle(), MIM_OPEN, 0, 0);
}

InputDevice::~InputDevice() = default;

MMRESULT InputDevice::addBuffer(MIDIHDR* header)
{
    if (m_driver.removed(m_id))
        return MMSYSERR_NODRIVER;
    if (!(header->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    if (header->dwFlags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    // appendSysex stores a byte before it compares the count with the length, so an empty buffer
    // would be written past its end.
    if (header->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m_mutex);
    // The count is also the index appendSysex writes at, so a reused buffer has to begin at 0.
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    m_buffers.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT InputDevice::start()
{
    if (m_driver.removed(m_id))
        return MMSYSERR_NODRIVER;
    std::lock_guard lock(m_mutex);
    // A second start without a stop between keeps the origin of the timestamps.
    if (!m_started)
        m_startTime = Clock::now();
    m_started = true;
    // A finished thread stays joinable until close joins it, so the file plays at most once per
    // opening, however often start is called.
    if (m_id == 0 && !m_driver.options().playFile.empty() && !m_player.joinable())
        m_player = std::thread([this] { play(); });
    return MMSYSERR_NOERROR;
}

MMRESULT InputDevice::stop()
{
    if (m_driver.removed(m_id))
        return MMSYSERR_NODRIVER;
    std::vector<Report> reports;
    {
        std::lock_guard lock(m_mutex);
        m_started = false;
        // The buffer being filled comes back; empty ones stay queued.
        if (!m_buffers.empty() && m_buffers.front()->dwBytesRecorded > 0)
            returnFront(reports);
        // Should input start again in the middle of that message, its remaining data bytes find
        // neither a SysEx nor a status and are dropped.
        m_inSysex = false;
    }
    report(reports);
    return MMSYSERR_NOERROR;
}

MMRESULT InputDevice::reset()
{
    if (m_driver.removed(m_id))
        return MMSYSERR_NODRIVER;
    std::vector<Report> reports;
    {
        std::lock_guard lock(m_mutex);
        m_started = false;
        returnAll(reports);
    }
    // Inside the call, as Windows' own drivers do.
    report(reports);
    return MMSYSERR_NOERROR;
}

MMRESULT InputDevice::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_buffers.empty())
            return MIDIERR_STILLPLAYING;
        m_started = false;
    }
    // m_mutex is released by now, because the player may be inside receive and need it to finish.
    // Without this flag the join would last until the whole file had played.
    m_stopping = true;
    if (m_player.joinable())
        m_player.join();
    m_driver.closed(this);
    m_client.call(handle(), MIM_CLOSE, 0, 0);
    return MMSYSERR_NOERROR;
}

// Does what reset does to the queue but without the check for removal, since the driver marks the
// device as removed before it calls this.
void InputDevice::giveBackAll()
{
    std::vector<Report> reports;
    {
        std::lock_guard lock(m_mutex);
        returnAll(reports);
    }
    report(reports);
}

void InputDevice::receive(const std::uint8_t* bytes, std::size_t count)
{
    // Held through the callbacks as well: an output's thread and the player can both feed input 0,
    // and their reports must not mix.
    std::lock_guard feeding(m_feeding);
    std::vector<Report> reports;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        for (std::size_t i = 0; i < count; ++i)
            take(bytes[i], reports);
    }
    report(reports);
}

void InputDevice::take(std::uint8_t byte, std::vector<Report>& reports)
{
    if (byte >= 0xF8) { // real time, even inside a SysEx
        reports.push_back({MIM_DATA, byte});
        return;
    }
    if (byte == kSysexEnd && m_inSysex) {
        appendSysex(byte, reports);
        m_inSysex = false;
        return;
    }
    if (byte & 0x80) {
        // A status byte cuts a SysEx: its buffer comes back without F7.
        if (m_inSysex && !m_buffers.empty() && m_buffers.front()->dwBytesRecorded > 0)
            returnFront(reports);
        m_inSysex = false;
        m_status = 0;
        if (byte == kSysexStart) {
            m_inSysex = true;
            m_lossReported = false;
            appendSysex(byte, reports);
            return;
        }
        m_status = byte;
        m_dataCount = 0;
        if (dataLength(byte) == 0) {
            reports.push_back({MIM_DATA, byte});
            m_status = 0;
        }
        return;
    }
    if (m_inSysex) {
        appendSysex(byte, reports);
        return;
    }
    if (!m_status)
        return; // a data byte without its status
    m_data[m_dataCount++] = byte;
    if (m_dataCount == dataLength(m_status)) {
        // The status is the low byte and the data follow: 0x90 0x3C 0x40 becomes 0x403C90. As
        // m_status stays set, a further 0x3E 0x40 becomes 0x403E90.
        reports.push_back({MIM_DATA, static_cast<DWORD_PTR>(m_status | m_data[0] << 8 | m_data[1] << 16)});
        m_dataCount = 0; // running status
        m_data[1] = 0;
    }
}

void InputDevice::appendSysex(std::uint8_t byte, std::vector<Report>& reports)
{
    if (m_buffers.empty()) {
        if (!m_lossReported)
            reports.push_back({MIM_ERROR, byte});
        m_lossReported = true;
        return;
    }
    MIDIHDR* header = m_buffers.front();
    header->lpData[header->dwBytesRecorded] = static_cast<char>(byte);
    // Visible while the message arrives, as Windows' drivers show it.
    *static_cast<volatile DWORD*>(&header->dwBytesRecorded) = header->dwBytesRecorded + 1;
    // F7 is tested before fullness, so a message that exactly fills its buffer returns it once.
    // With buffers of 4 bytes, a SysEx of 6 comes back as 4 bytes and then 2.
    if (byte == kSysexEnd) {
        returnFront(reports);
        m_inSysex = false;
    } else if (header->dwBytesRecorded == header->dwBufferLength) {
        returnFront(reports); // full: the message goes on in the next buffer
    }
}

void InputDevice::returnFront(std::vector<Report>& reports)
{
    MIDIHDR* header = m_buffers.front();
    m_buffers.pop_front();
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    reports.push_back({MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header)});
}

void InputDevice::returnAll(std::vector<Report>& reports)
{
    while (!m_buffers.empty())
        returnFront(reports);
    m_inSysex = false;
}

void InputDevice::report(const std::vector<Report>& reports)
{
    DWORD_PTR milliseconds;
    {
        std::lock_guard lock(m_mutex);
        milliseconds = static_cast<DWORD_PTR>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_startTime).count());
    }
    for (const Report& entry : reports)
        m_client.call(handle(), entry.message, entry.param1, milliseconds);
}

// Plays the file that the options name into this input, paced as a cable
// carries it, as an instrument sending a dump would.
void InputDevice::play()
{
    std::ifstream file(m_driver.options().playFile, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    constexpr std::size_t kChunk = 32;
    const auto start = Clock::now();
    for (std::size_t sent = 0; sent < bytes.size() && !m_stopping;) {
        const std::size_t count = std::min(kChunk, bytes.size() - sent);
        // Goes through the driver and not straight to receive, so that the chosen fault and the
        // count of carried bytes apply to the file too.
        m_driver.carry(m_id, bytes.data() + sent, count);
        sent += count;
        if (!m_driver.options().instant)
            std::this_thread::sleep_until(start + wireTime(sent));
    }
}

} // namespace standin
