#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/buffer.h"
#include "midi/event.h"
#include "smf/ZKifstream.h"

// Reads the single-track Standard MIDI File layout that ZKMidiFileWriter
// produces: the header, the first track's leading meta events and then its
// MIDI and SysEx events, each with the pause in seconds that precedes it.
//
// Calling order: construct; trackCount(); readTrackHeader(); readMetaEvent()
// while it succeeds; readEvents(). The reader moves front to back; once the
// end of the file has been met every later read fails, so reading ends there.
//
// Bytes are served from a read-ahead window, so the per-byte primitives never
// go through the stream; lengths taken from the file are checked against what
// is left of the file before any memory is reserved for them.
//
// A SysEx message stored as packets (an F0 event without F7, then F7
// continuation events, the last ending in F7) is read as one event.
// The events end at a meta event and at running status; an escape event
// (F7 outside a message) is read as the one-byte event F7. incomplete() tells whether the file was cut, or
// the events ended before the track's end-of-track event, or a message was
// still open when the next event began; reading keeps what came before.
// stopPlace() says where.
class ZKMidiFileReader : public ZKifstream {
public:
    // Reads an input file opened after its checks.
    explicit ZKMidiFileReader(const files::InputFile& file);
    // Opens the file as files::InputFile does: files larger than `limit`
    // are refused before a byte is read.
    ZKMidiFileReader(const std::string& path, const files::SizeLimit& limit);
    // Reads a file that is open for reading from its start, through a
    // duplicate of `descriptor` (a save reads its temporary file back so).
    explicit ZKMidiFileReader(int descriptor);
    // Reads a file that is already in memory (standard input, for one).
    explicit ZKMidiFileReader(std::vector<std::uint8_t> bytes);
    ~ZKMidiFileReader() override;

    ZKMidiFileReader(const ZKMidiFileReader&) = delete;
    ZKMidiFileReader& operator=(const ZKMidiFileReader&) = delete;

    // Number of tracks the header announces; 0 when there is no readable header.
    std::uint16_t trackCount() const { return m_trackCount; }
    std::uint16_t format() const { return m_format; }
    std::uint16_t division() const { return m_division; }
    // Byte times per tick; 0 marks a file that cannot be read.
    std::uint32_t bytesPerTick() const { return m_bytesPerTick; }
    // True once the reading met the end of the file inside an event, or
    // inside a SysEx message stored as packets, or once the track header
    // declared more bytes than the file holds.
    bool incomplete() const { return m_incomplete; }
    // Where the events ended before the end of the track: "at a text
    // event", "at running status", "in a SysEx message that is never
    // continued"; empty when they ended at the end of the track or the file.
    const std::string& stopPlace() const { return m_stopPlace; }

    // True when the next four bytes are "MTrk"; steps over the track length.
    bool readTrackHeader();
    // One meta event at the current position; on failure returns to where it started.
    bool readMetaEvent(std::uint8_t& type, buffer& data);
    // One MIDI or SysEx event; replaces the bytes of `event` (not its offset)
    // and sets `pause` in seconds.
    bool readEvent(midi::event& event, std::uint16_t& pause);
    // Drops the leading meta events, empties `list` and fills it with the
    // track's events, each with its pause as offset.
    bool readEvents(EventList& list);

    // Reading primitives on the open file.
    std::uint64_t tell() const;
    bool seek(std::uint64_t position);
    bool skip(std::uint64_t n);
    std::uint8_t readByte()
    {
        // Inline for the usual case, a byte in the window.
        if (!m_endMet && m_cursor < m_windowLength)
            return m_window[m_cursor++];
        return readByteBeyondWindow();
    }
    std::uint16_t readWord(bool bigEndian = true);
    std::size_t readBytes(std::uint8_t* destination, std::size_t n);
    std::uint32_t readVarLen();
    // Bytes up to and including the first `value` from the current position,
    // which is kept; 0 when the end of the file comes first.
    std::uint64_t countUpTo(std::uint8_t value);

private:
    void readStart();
    // readStart for a file read through the stream: its size first.
    void readStartOfStream();
    bool readHeader();
    bool readEventAt(std::uint64_t start, midi::event& event, std::uint16_t& pause);
    // The usual SysEx event of a dump, read straight from the window when it
    // lies whole there; false, with nothing moved, for any other.
    bool readSysexInWindow(midi::event& event, std::uint16_t& pause);
    // The pause in seconds of an event with this delta time after the last one read.
    std::uint16_t pauseAfter(std::uint32_t delta) const;
    // At `position`: a continuation event (a delta time, F7, a length);
    // leaves the position behind its length. False, with
    // the end of the file not met, when the bytes there are something else.
    bool continuationAt(std::uint64_t position, std::uint32_t& length);
    // Reads an F0 event whose declared data ends in its first F7 from
    // `searchStart` on; false, with the position anywhere, for any other.
    bool readWholeSysex(midi::event& event, std::uint32_t declared, std::uint64_t searchStart);
    // At `position`: a delta time and a status byte, the start of an event.
    bool eventStatusAt(std::uint64_t position, std::uint8_t& status);
    // A variable-length quantity where the file has its bytes; false otherwise.
    bool lookedAtQuantity(std::uint32_t& value);
    // Appends the continuations that follow the F0 packet in `event` until
    // one ends in F7; `lastSize` is the last packet's size.
    bool readPackets(midi::event& event, std::uint32_t firstLength, std::uint64_t& lastSize);
    void markCutIfInside(std::uint64_t start);
    // Reserves `list` for the events left in the file, estimated from the
    // `bytesRead` that its events took so far.
    void reserveForTheRest(EventList& list, std::uint64_t bytesRead) const;
    // Ends the events early, at `place`, with the track's data not all read.
    bool stopAt(std::string place);
    std::uint64_t bytesLeft() const;
    // Loads the window with the bytes that follow it; false at the end of the file.
    bool refill();
    // readByte once the window is used up or the end of the file met.
    std::uint8_t readByteBeyondWindow();
    void markEndMet();

    std::uint16_t m_format = 0;
    std::uint16_t m_trackCount = 0;
    std::uint16_t m_division = 0;
    std::uint32_t m_bytesPerTick = 0;
    std::uint32_t m_previousSize = 0;

    std::uint64_t m_fileSize = 0;
    bool m_endMet = false;
    bool m_inMemory = false; // the window holds the whole file
    bool m_incomplete = false;
    std::string m_stopPlace;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0; // file position of m_window[0]
    std::size_t m_windowLength = 0;  // valid bytes in m_window
    std::size_t m_cursor = 0;        // read position within the window
};
