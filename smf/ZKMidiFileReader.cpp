#include "smf/ZKMidiFileReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "midi/byte_rules.h"
#include "smf/meta_events.h"

namespace {

// Large enough that a read through the stream is rare, small enough to stay in cache.
constexpr std::size_t kWindowSize = 64 * 1024;

constexpr std::uint8_t kMetaStatus = 0xFF;
constexpr std::uint8_t kSysexStatus = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
constexpr std::uint8_t kEndOfTrack = 0x2F;

// A delta time and a one-byte message.
constexpr std::uint64_t kShortestEvent = 2;
// Enough events for their average size to tell the rest's.
constexpr std::size_t kEventsBeforeEstimate = 1024;
// The most list the estimate reserves for a byte left in the file: an
// 8-byte SysEx takes 10 bytes in the file and one event of 40 in the list.
constexpr std::uint64_t kListBytesPerFileByte = 4;

// The declared length of a SysEx event only says where to look for its
// closing F7: the event ends at the first F7 at or after 7/8 of it.
constexpr std::uint64_t endSearchStart(std::uint32_t declared)
{
    return std::uint64_t{declared} * 7 / 8;
}

// Memory of this page size the kernel can map with one page fault in place of 512.
constexpr std::uintptr_t kHugePageSize = 2u << 20;

// Asks the kernel for huge pages in the unused storage [begin, end) of an
// event list: a list of millions of events otherwise costs a page fault per
// 4 KiB as it fills, which takes longer than reading its events. Only whole
// huge pages inside the storage are advised; where the kernel does not
// follow the advice, nothing changes.
void adviseHugePages([[maybe_unused]] const void* begin, [[maybe_unused]] const void* end)
{
#ifdef __linux__
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(kHugePageSize - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace

ZKMidiFileReader::ZKMidiFileReader(const std::string& path, const files::SizeLimit& limit)
    : ZKMidiFileReader(files::InputFile(path, limit))
{}

ZKMidiFileReader::ZKMidiFileReader(const files::InputFile& file) : ZKifstream(file), m_window(kWindowSize)
{
    readStartOfStream();
}

ZKMidiFileReader::ZKMidiFileReader(int descriptor) : ZKifstream(descriptor), m_window(kWindowSize)
{
    readStartOfStream();
}

ZKMidiFileReader::ZKMidiFileReader(std::vector<std::uint8_t> bytes) : m_inMemory(true), m_window(std::move(bytes))
{
    m_fileSize = m_window.size();
    m_windowLength = m_window.size();
    readStart();
}

ZKMidiFileReader::~ZKMidiFileReader() = default;

void ZKMidiFileReader::readStartOfStream()
{
    if (is_open())
        m_fileSize = fileSize();
    readStart();
}

// Both sources begin alike once their size is known: the header, and the
// byte time of one tick for the events' pauses.
void ZKMidiFileReader::readStart()
{
    if (m_fileSize == 0)
        markEndMet();

    m_bytesPerTick = 0;
    if (readHeader() && m_division != 0)
        m_bytesPerTick = midi::kWireBytesPerSecond / (2u * m_division);
    m_previousSize = 0;
}

bool ZKMidiFileReader::readHeader()
{
    std::uint8_t id[4];
    if (readBytes(id, sizeof id) != sizeof id || std::memcmp(id, "MThd", sizeof id) != 0)
        return false;
    skip(4); // the header length is not used
    const std::uint16_t format = readWord();
    const std::uint16_t tracks = readWord();
    const std::uint16_t division = readWord();
    if (m_endMet)
        return false; // a cut header counts as no header
    m_format = format;
    m_trackCount = tracks;
    m_division = division;
    return true;
}

bool ZKMidiFileReader::readTrackHeader()
{
    if (m_bytesPerTick == 0)
        return false;
    std::uint8_t id[4];
    if (readBytes(id, sizeof id) != sizeof id) {
        m_incomplete = true; // the file ends where its track should begin
        return false;
    }
    if (std::memcmp(id, "MTrk", sizeof id) != 0)
        return false;
    // The track length only tells whether the file was cut before the track's end.
    std::uint8_t length[4] = {0, 0, 0, 0};
    const bool lengthRead = readBytes(length, sizeof length) == sizeof length;
    const std::uint64_t declared =
        std::uint64_t{length[0]} << 24 | std::uint64_t{length[1]} << 16 | std::uint64_t{length[2]} << 8 | length[3];
    if (!lengthRead || declared > bytesLeft())
        m_incomplete = true;
    m_previousSize = 0;
    return true;
}

bool ZKMidiFileReader::readMetaEvent(std::uint8_t& type, buffer& data)
{
    if (m_bytesPerTick == 0 || m_endMet)
        return false;
    const std::uint64_t start = tell();
    readVarLen(); // meta events are handed over without their time
    if (readByte() != kMetaStatus) {
        markCutIfInside(start);
        seek(start);
        return false;
    }
    type = readByte();
    const std::uint32_t length = readVarLen();
    if (length == 0) {
        markCutIfInside(start);
        seek(start);
        return false;
    }
    if (length > bytesLeft()) { // the data cannot all arrive: reserve nothing for it
        markEndMet();
        markCutIfInside(start);
        return false;
    }
    data.resize(length);
    if (readBytes(data.data(), length) != length) {
        markCutIfInside(start);
        seek(start);
        return false;
    }
    return true;
}

bool ZKMidiFileReader::readEvent(midi::event& event, std::uint16_t& pause)
{
    if (m_bytesPerTick == 0 || m_endMet)
        return false;
    const std::uint64_t start = tell();
    if (readEventAt(start, event, pause))
        return true;
    markCutIfInside(start);
    return false;
}

void ZKMidiFileReader::markCutIfInside(std::uint64_t start)
{
    // The end of the file met after the first byte of an event: that event is cut.
    if (m_endMet && start < m_fileSize)
        m_incomplete = true;
}

bool ZKMidiFileReader::stopAt(std::string place)
{
    m_incomplete = true;
    m_stopPlace = std::move(place);
    return false;
}

bool ZKMidiFileReader::readEventAt(std::uint64_t start, midi::event& event, std::uint16_t& pause)
{
    if (!m_stopPlace.empty())
        return false;
    if (readSysexInWindow(event, pause))
        return true;
    const std::uint32_t delta = readVarLen();
    const std::uint8_t status = readByte();
    if (m_endMet)
        return false; // the end of the file: a cut when inside the event
    if (status == kMetaStatus) {
        const std::uint8_t type = readByte();
        seek(start);
        return type == kEndOfTrack || m_endMet ? false : stopAt("at " + smf::metaEventName(type));
    }
    if (status < 0x80) {
        seek(start);
        return stopAt("at running status");
    }

    std::uint64_t length = midi::lengthTakingUnknownAsOne(status);
    std::uint64_t cableSize = 0; // bytes whose cable time the next delta time includes
    bool inPlace = false;        // the event's bytes are read already
    if (status == kSysexStatus) {
        const std::uint32_t declared = readVarLen();
        const std::uint64_t dataStart = tell();
        const std::uint64_t searchStart = endSearchStart(declared);
        if (m_endMet)
            return false;
        inPlace = readWholeSysex(event, declared, searchStart);
        if (!inPlace && (!seek(dataStart) || !skip(searchStart)))
            return false;
        const std::uint64_t rest = inPlace ? declared - searchStart : countUpTo(kSysexEnd);
        if (rest == 0)
            return false; // no F7 left in the file
        length = 1 + searchStart + rest;
        if (length > std::numeric_limits<std::uint32_t>::max() || (!inPlace && !seek(dataStart)))
            return false;

        // No F7 in the declared data and a continuation event right behind
        // it: the first packet of a message stored as packets. With another
        // event right behind it instead, the message is still open where
        // that event begins, and its end is missing: the bytes behind the
        // packet are the file's own, never the message's.
        if (searchStart + rest > declared && declared > 0) {
            event.resize(1 + static_cast<std::size_t>(declared));
            event[0] = status;
            if (readBytes(event.data() + 1, declared) != declared)
                return false;
            std::uint8_t next = 0;
            std::uint32_t first = 0;
            const bool noEarlyF7 =
                std::memchr(event.data() + 1, kSysexEnd, static_cast<std::size_t>(searchStart)) == nullptr;
            if (noEarlyF7 && continuationAt(dataStart + declared, first)) {
                if (!readPackets(event, first, cableSize))
                    return false;
                length = event.size();
            } else if (eventStatusAt(dataStart + declared, next)) {
                seek(start);
                return stopAt("in a SysEx message still open where the next event begins");
            } else if (!seek(dataStart)) {
                return false;
            }
        }
    }

    pause = pauseAfter(delta);
    if (cableSize != 0) { // read as packets: the bytes are in place already
        m_previousSize = static_cast<std::uint32_t>(cableSize);
        return true;
    }
    m_previousSize = static_cast<std::uint32_t>(length);
    if (inPlace)
        return true;

    event.resize(static_cast<std::size_t>(length));
    event[0] = status;
    const std::size_t wanted = static_cast<std::size_t>(length - 1);
    return wanted == 0 || readBytes(event.data() + 1, wanted) == wanted;
}

std::uint16_t ZKMidiFileReader::pauseAfter(std::uint32_t delta) const
{
    // Time the previous event needs on the cable, in ticks. A file from
    // elsewhere may place events closer than that: their pause is 0.
    const std::uint32_t cableTicks = m_previousSize / m_bytesPerTick;
    const std::uint32_t ticks = delta >= cableTicks ? delta - cableTicks : 0;
    return static_cast<std::uint16_t>((ticks / 2 / m_division) & 0xFFFF);
}

namespace {

// A variable-length quantity from `at`, taken as readVarLen takes it, when
// its last byte lies before `end`; `at` then stands behind it.
bool quantityBefore(const std::uint8_t*& at, const std::uint8_t* end, std::uint32_t& value)
{
    value = 0;
    for (const std::uint8_t* p = at; p != end; ++p) {
        value = (value << 7) | (*p & 0x7Fu);
        if ((*p & 0x80u) == 0) {
            at = p + 1;
            return true;
        }
    }
    return false;
}

} // namespace

bool ZKMidiFileReader::readSysexInWindow(midi::event& event, std::uint16_t& pause)
{
    // The event of a dump, whole in the window: a delta time, F0, its length
    // and data that ends in its only F7 from 7/8 of the length on. Read as
    // readEventAt reads it, in one pass over the window and one copy; any
    // other event is left to readEventAt, at the same position.
    const std::uint8_t* const start = m_window.data() + m_cursor;
    const std::uint8_t* const end = m_window.data() + m_windowLength;
    const std::uint8_t* at = start;
    std::uint32_t delta = 0;
    std::uint32_t declared = 0;
    if (m_endMet || !quantityBefore(at, end, delta) || at == end || *at != kSysexStatus)
        return false;
    ++at;
    if (!quantityBefore(at, end, declared) || declared == 0 || declared > static_cast<std::size_t>(end - at))
        return false;
    const auto searched = static_cast<std::size_t>(endSearchStart(declared));
    if (at[declared - 1] != kSysexEnd || std::memchr(at + searched, kSysexEnd, declared - 1 - searched) != nullptr)
        return false;
    // The length's last byte stands right before the data: copied with it
    // and overwritten by the status, the event is allocated once, at its size.
    event.assign(at - 1, at + declared);
    event[0] = kSysexStatus;
    m_cursor += static_cast<std::size_t>(at + declared - start);
    pause = pauseAfter(delta);
    m_previousSize = 1 + declared;
    return true;
}

bool ZKMidiFileReader::readWholeSysex(midi::event& event, std::uint32_t declared, std::uint64_t searchStart)
{
    // The usual layout, ours among others: the declared data ends in its
    // only F7 at or after the search start. Then the event is read in one
    // pass, with no search ahead and no step back.
    if (declared == 0 || declared > bytesLeft())
        return false;
    const auto searched = static_cast<std::size_t>(searchStart);
    const auto endsRight = [declared, searched](const std::uint8_t* data) {
        return data[declared - 1] == kSysexEnd &&
               std::memchr(data + searched, kSysexEnd, declared - 1 - searched) == nullptr;
    };
    if (m_windowLength - m_cursor >= declared) {
        // All in the window: checked there, then copied once into an event
        // of the exact size, with no zero fill before the copy.
        const std::uint8_t* data = m_window.data() + m_cursor;
        if (!endsRight(data))
            return false;
        event.clear();
        event.reserve(1 + static_cast<std::size_t>(declared));
        event.push_back(kSysexStatus);
        event.insert(event.end(), data, data + declared);
        m_cursor += declared;
        return true;
    }
    event.resize(1 + static_cast<std::size_t>(declared));
    event[0] = kSysexStatus;
    return readBytes(event.data() + 1, declared) == declared && endsRight(event.data() + 1);
}

bool ZKMidiFileReader::lookedAtQuantity(std::uint32_t& value)
{
    // At most four bytes, read only where the file has bytes, so that a look
    // that finds nothing never ends the reading.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (bytesLeft() == 0)
            return false;
        const std::uint8_t byte = readByte();
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0)
            return true;
    }
    return false;
}

bool ZKMidiFileReader::eventStatusAt(std::uint64_t position, std::uint8_t& status)
{
    std::uint32_t delta = 0;
    if (!seek(position) || !lookedAtQuantity(delta) || bytesLeft() == 0)
        return false;
    status = readByte();
    return status >= 0x80;
}

bool ZKMidiFileReader::continuationAt(std::uint64_t position, std::uint32_t& length)
{
    std::uint8_t status = 0;
    return eventStatusAt(position, status) && status == kSysexEnd && lookedAtQuantity(length);
}

bool ZKMidiFileReader::readPackets(midi::event& event, std::uint32_t firstLength, std::uint64_t& lastSize)
{
    std::uint32_t length = firstLength;
    for (;;) {
        const std::size_t before = event.size();
        if (length > bytesLeft()) { // cut: reserve nothing for what cannot arrive
            markEndMet();
            return false;
        }
        if (before + std::uint64_t{length} > std::numeric_limits<std::uint32_t>::max())
            return false;
        event.resize(before + length);
        if (length != 0 && readBytes(event.data() + before, length) != length)
            return false;
        lastSize = 1 + std::uint64_t{length};
        if (length != 0 && event.back() == kSysexEnd)
            return true;
        if (!continuationAt(tell(), length)) {
            // The message is still open where the track goes on with something
            // else or ends: the rest of it is missing.
            m_stopPlace = "in a SysEx message that is never continued";
            m_incomplete = true;
            markEndMet();
            return false;
        }
    }
}

bool ZKMidiFileReader::readEvents(EventList& list)
{
    std::uint8_t type = 0;
    buffer data;
    while (readMetaEvent(type, data)) {}

    list.clear();
    const std::uint64_t eventsStart = tell();
    std::uint16_t pause = 0;
    for (;;) {
        if (list.size() == kEventsBeforeEstimate)
            reserveForTheRest(list, tell() - eventsStart);
        // Read straight into the list's new element: no copy of the bytes.
        midi::event& event = list.emplace_back();
        if (!readEvent(event, pause)) {
            list.pop_back();
            break;
        }
        event.setOffset(pause);
    }
    return true;
}

void ZKMidiFileReader::reserveForTheRest(EventList& list, std::uint64_t bytesRead) const
{
    // A dump's events are much alike: the rest of the file at the average
    // size so far is one allocation in place of a copy of the list at each
    // doubling. The estimate divides the bytes really left in the file,
    // whatever its lengths say, and a file whose first events are short and
    // the rest one long message gets no more than four times its bytes left.
    // It is a hint: when the memory is not there, the list grows as it goes.
    const std::uint64_t average = std::max<std::uint64_t>(bytesRead / list.size(), kShortestEvent);
    const std::uint64_t most = bytesLeft() * kListBytesPerFileByte / sizeof(midi::event);
    const std::uint64_t expected = std::min(bytesLeft() / average, most);
    try {
        list.reserve(list.size() + static_cast<std::size_t>(expected) + 1);
        adviseHugePages(list.data() + list.size(), list.data() + list.capacity());
    } catch (const std::bad_alloc&) {
        // the list keeps its size, and grows as the events come
    }
}
