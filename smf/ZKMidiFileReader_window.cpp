// The reader's window on the file: the byte-level primitives, served from
// memory, with the stream read only when the window is used up.

#include "smf/ZKMidiFileReader.h"

#include <algorithm>
#include <cstring>

std::uint64_t ZKMidiFileReader::tell() const
{
    return m_windowStart + m_cursor;
}

std::uint64_t ZKMidiFileReader::bytesLeft() const
{
    const std::uint64_t position = tell();
    // A position at or past m_fileSize gives 0 rather than wrapping round to a huge unsigned
    // count, which skip would accept.
    return position < m_fileSize ? m_fileSize - position : 0;
}

void ZKMidiFileReader::markEndMet()
{
    // m_endMet outlasts the clear() calls in seek and refill: once it is set, seek, skip,
    // readBytes and countUpTo give up at once.
    m_endMet = true;
    setstate(std::ios::failbit);
}

bool ZKMidiFileReader::seek(std::uint64_t position)
{
    if (m_endMet)
        return false;
    // The end of the window counts as inside: the cursor then equals m_windowLength and the next
    // read refills. The stream is not touched, so it still stands right behind the window.
    if (position >= m_windowStart && position <= m_windowStart + m_windowLength) {
        m_cursor = static_cast<std::size_t>(position - m_windowStart);
        return true;
    }
    if (position > m_fileSize) {
        markEndMet();
        return false;
    }
    clear();
    seekg(static_cast<std::streamoff>(position), std::ios::beg);
    if (fail()) {
        markEndMet();
        return false;
    }
    m_windowStart = position;
    m_windowLength = 0;
    m_cursor = 0;
    return true;
}

bool ZKMidiFileReader::skip(std::uint64_t n)
{
    if (m_endMet)
        return false;
    if (n > bytesLeft()) {
        markEndMet();
        return false;
    }
    return seek(tell() + n);
}

bool ZKMidiFileReader::refill()
{
    // Only called with the window used up; the stream stands right behind it.
    if (m_inMemory)
        return false; // the window is the whole file
    // The start moves by the old length as the cursor drops to 0, so tell() answers the same
    // before and after.
    m_windowStart += m_windowLength;
    m_windowLength = 0;
    m_cursor = 0;
    if (m_endMet)
        return false;
    read(reinterpret_cast<char*>(m_window.data()), static_cast<std::streamsize>(m_window.size()));
    m_windowLength = static_cast<std::size_t>(gcount());
    if (m_windowLength < m_window.size())
        clear(); // a short read at the end; seeking back must still work
    return m_windowLength > 0;
}

std::uint8_t ZKMidiFileReader::readByteBeyondWindow()
{
    if (m_endMet)
        return 0;
    if (m_cursor == m_windowLength && !refill()) {
        markEndMet();
        return 0;
    }
    return m_window[m_cursor++];
}

std::uint16_t ZKMidiFileReader::readWord(bool bigEndian)
{
    std::uint8_t bytes[2] = {0, 0};
    readBytes(bytes, sizeof bytes);
    if (bigEndian)
        return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    std::uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::size_t ZKMidiFileReader::readBytes(std::uint8_t* destination, std::size_t n)
{
    if (destination == nullptr || n == 0 || m_endMet)
        return 0;
    std::size_t done = 0;
    while (done < n) {
        if (m_cursor == m_windowLength) {
            const std::size_t missing = n - done;
            // With 10 bytes left in a window of 100 and 250 asked for, the first pass copies 10;
            // the remaining 240 exceed the window and come through here.
            if (missing >= m_window.size() && !m_inMemory) {
                // A long run goes from the stream straight into the destination.
                m_windowStart += m_windowLength;
                m_windowLength = 0;
                m_cursor = 0;
                read(reinterpret_cast<char*>(destination + done), static_cast<std::streamsize>(missing));
                const auto arrived = static_cast<std::size_t>(gcount());
                // The window stays empty and its start follows the stream, so a later refill or
                // seek begins at the right place.
                m_windowStart += arrived;
                done += arrived;
                break;
            }
            if (!refill())
                break;
        }
        const std::size_t chunk = std::min(n - done, m_windowLength - m_cursor);
        std::memcpy(destination + done, m_window.data() + m_cursor, chunk);
        m_cursor += chunk;
        done += chunk;
    }
    if (done < n)
        markEndMet();
    return done;
}

std::uint32_t ZKMidiFileReader::readVarLen()
{
    // At the end of the file readByte answers 0, which ends the quantity.
    std::uint32_t value = 0;
    std::uint8_t byte = 0;
    // Each byte adds seven bits, and a set top bit announces another: 0x81 0x48 gives 1, then 1 *
    // 128 + 72 = 200.
    do {
        byte = readByte();
        value = (value << 7) | (byte & 0x7Fu);
    } while ((byte & 0x80u) != 0);
    return value;
}

// Counts the bytes from here up to and including the first `value`, then goes back to the start:
// for 43 12 F7 and the value F7 it answers 3. If the value does not come, it answers 0 and the
// reader stays at the end with m_endMet set.
std::uint64_t ZKMidiFileReader::countUpTo(std::uint8_t value)
{
    if (m_endMet)
        return 0;
    const std::uint64_t start = tell();
    std::uint64_t count = 0;
    for (;;) {
        if (m_cursor == m_windowLength && !refill()) {
            markEndMet();
            return 0;
        }
        const std::uint8_t* from = m_window.data() + m_cursor;
        const std::size_t available = m_windowLength - m_cursor;
        const void* hit = std::memchr(from, value, available);
        if (hit != nullptr) {
            count += static_cast<const std::uint8_t*>(hit) - from + 1;
            break;
        }
        count += available;
        m_cursor = m_windowLength;
    }
    // After a refill the start may lie before the window; seek then moves the stream back and
    // empties the window.
    seek(start);
    return count;
}
