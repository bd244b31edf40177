/*
 * Turns events and pauses in seconds into the delta times and chunks of a MIDI file. The bytes
 * pass through writeBytes into m_pending, which goes to the stream in blocks, while m_pendingStart
 * keeps the logical file position. Time is counted in byte times on the cable, and m_carry brings
 * the length of one event into the delta of the next. Chunk heads start as placeholders, and
 * endTrack seeks back to m_trackStart to complete them, so beginTrack has to come first.
 */
#include "smf/ZKMidiFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "midi/byte_rules.h"

namespace {

// Staged bytes go to the stream in blocks of this size; longer runs go directly.
constexpr std::size_t kPendingLimit = 64 * 1024;

constexpr std::uint32_t kLargestVarLen = (1u << 28) - 1;
static_assert(ZKMidiFileWriter::kLargestSysexSize - 1 == kLargestVarLen, "the length after F0 is one quantity");
constexpr std::uint16_t kLargestDivision =
    midi::kWireBytesPerSecond / 2; // 1562, the last division with at least one byte time per tick

constexpr std::uint8_t kSysexStatus = 0xF0;
constexpr std::uint8_t kEndOfTrack = 0x2F;

constexpr std::size_t kMaxVarLenBytes = 4;

// Puts the variable-length quantity of `value` at `out`, most significant
// group first; answers the number of bytes, 0 when the value is too large.
std::size_t encodeVarLen(std::uint32_t value, std::uint8_t* out)
{
    if (value > kLargestVarLen)
        return 0;
    std::size_t count = 1;
    // The count starts at 1, so 0 still takes one byte. For 200, 200 >> 7 is 1 and 200 >> 14 is 0,
    // so two bytes are used: 0x81 with the continuation bit, then 0x48.
    while (count < kMaxVarLenBytes && (value >> (7 * count)) != 0)
        ++count;
    for (std::size_t i = 0; i < count; ++i) {
        const auto group = static_cast<std::uint8_t>((value >> (7 * (count - 1 - i))) & 0x7F);
        out[i] = i + 1 < count ? static_cast<std::uint8_t>(group | 0x80) : group;
    }
    return count;
}

std::uint64_t ceilDiv(std::uint64_t value, std::uint64_t divisor)
{
    // Rounds up: 7 byte times at 3 per tick are 3 ticks, not 2. The callers return early when
    // m_bytesPerTick is 0, so the divisor is at least 1.
    return (value + divisor - 1) / divisor;
}

// A value that writeVarLen refuses when `value` does not fit in a quantity.
std::uint32_t varLenValue(std::uint64_t value)
{
    // A plain cast would turn 2^32 + 5 into 5, which would pass as a valid quantity.
    return value > kLargestVarLen ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value);
}

} // namespace

std::string ZKMidiFileWriter::storingProblem(const midi::event& event)
{
    const std::size_t size = event.size();
    if (size == 0)
        return "it is empty";
    const std::uint8_t status = event[0];
    const auto hex = [](std::uint8_t value) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return std::string(text);
    };
    if (status < 0x80)
        return "it begins with the data byte " + hex(status) + " instead of a status byte";
    if (status == 0xFF)
        return "it begins with 0xFF, which a MIDI file reads as a meta event";
    if (status == kSysexStatus) {
        const auto inner = std::find(event.begin() + 1, event.end() - 1, std::uint8_t{0xF7});
        if (inner != event.end() - 1)
            return "it holds an F7 (the end of a SysEx message) at byte " + std::to_string(inner - event.begin()) +
                   " of its " + std::to_string(size) + ", before its last byte";
        if (size < 2 || event[size - 1] != 0xF7)
            return "it does not end with F7, so a MIDI file reads it as the first packet of a longer message";
        return {};
    }
    const std::size_t expected = midi::lengthTakingUnknownAsOne(status);
    if (size != expected)
        return "it is " + std::to_string(size) + " bytes long, and a message with status " + hex(status) + " is " +
               std::to_string(expected);
    for (std::size_t i = 1; i < size; ++i) {
        if (event[i] >= 0x80)
            return "its byte " + std::to_string(i) + " (" + hex(event[i]) + ") is a status byte, not a data byte";
    }
    return {};
}

ZKMidiFileWriter::ZKMidiFileWriter(const std::string& path, std::uint16_t division)
    : ZKofstream(path.c_str()), m_division(division)
{
    start();
}

ZKMidiFileWriter::ZKMidiFileWriter(int descriptor, std::uint16_t division, files::FileWrites writes)
    : ZKofstream(descriptor, std::move(writes)), m_division(division)
{
    start();
}

void ZKMidiFileWriter::start()
{
    m_pending.reserve(kPendingLimit);
    // Byte times per tick at 2 * division ticks a second, rounded down: 3 for a division of 480.
    // Outside the range it stays 0, which writeEvent and writeMetaEvent take as the sign to write
    // nothing.
    if (m_division >= 1 && m_division <= kLargestDivision)
        m_bytesPerTick = midi::kWireBytesPerSecond / (2u * m_division);
    if (!is_open())
        fail(Failure::file);
    if (m_bytesPerTick == 0)
        fail(Failure::division);
    writeHeader();
}

// This overload hides the stream's own fail(), so the state of the stream is asked for as
// std::ostream::fail() in this class.
void ZKMidiFileWriter::fail(Failure cause)
{
    if (m_failure == Failure::none)
        m_failure = cause;
}

ZKMidiFileWriter::~ZKMidiFileWriter()
{
    // Closed here because the base destructor cannot reach the bytes still in m_pending.
    close();
}

void ZKMidiFileWriter::writeHeader()
{
    const std::uint64_t back = tell();
    seek(0);
    writeBytes(reinterpret_cast<const std::uint8_t*>(m_trackCount > 0 ? "MThd" : "MIDI"), 4);
    writeLong(6);
    writeWord(m_trackCount > 1 ? 1 : 0);
    writeWord(m_trackCount);
    writeWord(m_division);
    // The first call comes from start() with the position at 0 and leaves it behind the 14 header
    // bytes, where the first track begins; later calls return to where they came from.
    if (back != 0)
        seek(back);
}

void ZKMidiFileWriter::beginTrack()
{
    m_trackLength = 0;
    m_carry = 0;
    m_trackStart = tell();
    writeBytes(reinterpret_cast<const std::uint8_t*>("----"), 4);
    writeLong(0);
}

void ZKMidiFileWriter::addToTrack(std::size_t written)
{
    if (written > kLargestTrackLength - m_trackLength)
        fail(Failure::trackTooLong); // chunk length cannot hold it
    m_trackLength += static_cast<std::uint32_t>(written);
}

void ZKMidiFileWriter::writeMetaEvent(std::uint8_t type, const buffer& data, bool withDelta)
{
    if (m_bytesPerTick == 0)
        return;
    // Checked before the first byte goes out, so that an event too long leaves nothing behind in
    // the track.
    if (data.size() > kLargestVarLen) {
        fail(Failure::tooLong);
        return;
    }
    std::size_t written = withDelta ? writeVarLen(varLenValue(ceilDiv(m_carry, m_bytesPerTick))) : writeByte(0);
    written += writeByte(0xFF);
    written += writeByte(type);
    written += writeVarLen(varLenValue(data.size()));
    written += writeBytes(data.data(), data.size());
    addToTrack(written);
}

void ZKMidiFileWriter::writeEvent(const midi::event& event, std::uint16_t pause)
{
    const std::size_t size = event.size();
    if (size == 0 || m_bytesPerTick == 0)
        return;
    if (event[0] == kSysexStatus && size > kLargestSysexSize) {
        fail(Failure::tooLong);
        return;
    }

    // The pause in byte times plus the time the previous event needs on the cable.
    // Delta time, status byte and SysEx length go out as one piece.
    const std::uint64_t byteTimes = std::uint64_t{2} * m_division * pause * m_bytesPerTick + m_carry;
    // With a division of 480, 3 byte times per tick, a pause of 1 and a carry of 3, byteTimes is 2
    // * 480 * 3 + 3 = 2883, or 961 ticks. The array holds two quantities of up to 4 bytes and the
    // status.
    std::uint8_t head[2 * kMaxVarLenBytes + 1];
    std::size_t headLength = encodeVarLen(varLenValue(ceilDiv(byteTimes, m_bytesPerTick)), head);
    bool fits = headLength != 0;
    head[headLength++] = event[0];
    if (event[0] == kSysexStatus) {
        // The length leaves out F0 but counts the closing F7: a message of 6 bytes stores 5.
        const std::size_t lengthBytes = encodeVarLen(varLenValue(size - 1), head + headLength);
        fits = fits && lengthBytes != 0;
        headLength += lengthBytes;
    }
    if (!fits)
        fail(Failure::tooLong); // a time or length too large for the file
    std::size_t written = writeBytes(head, headLength);
    written += writeBytes(event.data() + 1, size - 1);
    addToTrack(written);

    // The event's own time, rounded up to whole ticks, delays the next one: 4 bytes at 3 per tick
    // count as 6 byte times, or 2 ticks.
    const std::uint64_t carry = ceilDiv(size, m_bytesPerTick) * m_bytesPerTick;
    m_carry = static_cast<std::uint32_t>(std::min<std::uint64_t>(carry, std::numeric_limits<std::uint32_t>::max()));
}

void ZKMidiFileWriter::endTrack()
{
    // This adds its own bytes to m_trackLength, so it has to come before the length is written.
    writeMetaEvent(kEndOfTrack, buffer(), true);
    const std::uint64_t end = tell();
    seek(m_trackStart);
    writeBytes(reinterpret_cast<const std::uint8_t*>("MTrk"), 4);
    writeLong(m_trackLength);
    seek(end);
    // Counted before the header is rewritten, so that the header gets the new count and, from the
    // first track on, its real id.
    ++m_trackCount;
    writeHeader();
}

bool ZKMidiFileWriter::good() const
{
    return m_failure == Failure::none;
}

bool ZKMidiFileWriter::close()
{
    if (!m_closed) {
        // Has to precede m_closed, after which streamUsable() is false and staged bytes would be
        // dropped. A second call skips all this and just answers good().
        flushPending();
        if (is_open()) {
            ZKofstream::close(); // flushes the stream's own buffer
            if (std::ostream::fail())
                fail(Failure::file);
        }
        m_closed = true;
    }
    return good();
}

std::uint64_t ZKMidiFileWriter::tell() const
{
    return m_pendingStart + m_pending.size();
}

bool ZKMidiFileWriter::seek(std::uint64_t position)
{
    // The staged bytes belong to the old position and have to go out before the stream moves.
    flushPending();
    if (streamUsable()) {
        seekp(static_cast<std::streamoff>(position), std::ios::beg);
        if (std::ostream::fail())
            fail(Failure::file);
    }
    m_pendingStart = position;
    return good();
}

bool ZKMidiFileWriter::streamUsable() const
{
    // Looks at the stream alone: after a failure such as tooLong, later writes still go out.
    return !m_closed && !std::ostream::fail();
}

void ZKMidiFileWriter::flushPending()
{
    if (m_pending.empty())
        return;
    if (streamUsable()) {
        write(reinterpret_cast<const char*>(m_pending.data()), static_cast<std::streamsize>(m_pending.size()));
        if (std::ostream::fail())
            fail(Failure::file);
    }
    // The position moves on even when the stream has failed and the bytes are dropped, so tell()
    // stays consistent.
    m_pendingStart += m_pending.size();
    m_pending.clear();
}

std::size_t ZKMidiFileWriter::writeByte(std::uint8_t value)
{
    return writeBytes(&value, 1);
}

std::size_t ZKMidiFileWriter::writeWord(std::uint16_t value, bool bigEndian)
{
    std::uint8_t bytes[2];
    if (bigEndian) {
        bytes[0] = static_cast<std::uint8_t>(value >> 8);
        bytes[1] = static_cast<std::uint8_t>(value);
    } else {
        std::memcpy(bytes, &value, sizeof bytes);
    }
    return writeBytes(bytes, sizeof bytes);
}

std::size_t ZKMidiFileWriter::writeLong(std::uint32_t value, bool bigEndian)
{
    std::uint8_t bytes[4];
    if (bigEndian) {
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    } else {
        std::memcpy(bytes, &value, sizeof bytes);
    }
    return writeBytes(bytes, sizeof bytes);
}

std::size_t ZKMidiFileWriter::writeBytes(const std::uint8_t* source, std::size_t n)
{
    if (source == nullptr || n == 0)
        return 0;
    if (!streamUsable()) { // like the stream itself: once failed, every write does nothing
        fail(Failure::file);
        return 0;
    }
    if (n >= kPendingLimit) {
        flushPending();
        if (streamUsable()) {
            write(reinterpret_cast<const char*>(source), static_cast<std::streamsize>(n));
            if (std::ostream::fail())
                fail(Failure::file);
        }
        m_pendingStart += n;
    } else {
        m_pending.insert(m_pending.end(), source, source + n);
        if (m_pending.size() >= kPendingLimit)
            flushPending();
    }
    // Staged bytes count as written; if they fail to reach the stream later, good() tells.
    return streamUsable() ? n : 0;
}

std::size_t ZKMidiFileWriter::writeVarLen(std::uint32_t value)
{
    std::uint8_t bytes[kMaxVarLenBytes];
    const std::size_t count = encodeVarLen(value, bytes);
    if (count == 0) {
        fail(Failure::tooLong); // the file would lose this value
        return 0;
    }
    return writeBytes(bytes, count);
}
