#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/buffer.h"
#include "midi/event.h"
#include "smf/ZKofstream.h"

// Writes events and meta events as a Standard MIDI File, front to back.
// Until a track is completed the file carries "MIDI" in place of "MThd" and
// "----" in place of "MTrk", so a file cut short is never taken for a valid one.
//
// Calling order: construct; beginTrack(); writeMetaEvent()/writeEvent() in
// file order; endTrack(); close() or destroy.
//
// The writer never throws and its operations answer nothing; good() and
// close() tell the caller whether every byte reached the file, failure()
// why not.
class ZKMidiFileWriter : public ZKofstream {
public:
    // The longest SysEx message a file can hold: the length field after F0
    // is a variable-length quantity, at most 2^28 - 1.
    static constexpr std::size_t kLargestSysexSize = std::size_t{1} << 28;
    // A track's chunk length is a 32-bit field.
    static constexpr std::uint64_t kLargestTrackLength = 0xFFFFFFFFu;

    // Why the writer failed; the first cause is kept.
    enum class Failure {
        none,
        division,     // the division lies outside 1 to 1562
        file,         // the file could not be created, written or closed: error() says why
        tooLong,      // an event or a meta event too long for its length field
        trackTooLong, // the track outgrew largestTrackLength
    };

    // Why `event` would not read back from a MIDI file as it is, in words
    // that follow "message N cannot be stored as it is: "; empty when no
    // reason is known. A save that reads its file back names it.
    static std::string storingProblem(const midi::event& event);

    // `division`: ticks per quarter note, 1 to 1562. Any other value leaves
    // the writer failed: it writes the chunk heads and no events.
    ZKMidiFileWriter(const std::string& path, std::uint16_t division);
    // Writes to a file that is already open for writing, through a duplicate
    // of `descriptor` with `writes`; the caller keeps the original.
    ZKMidiFileWriter(int descriptor, std::uint16_t division, files::FileWrites writes = {});
    ~ZKMidiFileWriter() override;

    ZKMidiFileWriter(const ZKMidiFileWriter&) = delete;
    ZKMidiFileWriter& operator=(const ZKMidiFileWriter&) = delete;

    void beginTrack();
    // Delta time 0, or with `withDelta` the transmission time of the last event.
    void writeMetaEvent(std::uint8_t type, const buffer& data, bool withDelta);
    // Writes `event` after `pause` seconds; the event's own offset is not used.
    // A SysEx longer than largestSysexSize writes nothing and fails the writer.
    void writeEvent(const midi::event& event, std::uint16_t pause);
    // Writes the end of track and completes the chunk ids and lengths.
    void endTrack();

    // False once any write, seek or flush has failed (or the division was unusable).
    bool good() const;
    Failure failure() const { return m_failure; }
    // Flushes and closes the file; true when everything was written.
    bool close();

    // Writing primitives; each answers the number of bytes it wrote.
    std::uint64_t tell() const;
    bool seek(std::uint64_t position);
    std::size_t writeByte(std::uint8_t value);
    std::size_t writeWord(std::uint16_t value, bool bigEndian = true);
    std::size_t writeLong(std::uint32_t value, bool bigEndian = true);
    std::size_t writeBytes(const std::uint8_t* source, std::size_t n);
    // 1 to 4 bytes for values up to 2^28 - 1; a larger value writes nothing,
    // answers 0 and marks the writer failed.
    std::size_t writeVarLen(std::uint32_t value);

    std::uint16_t trackCount() const { return m_trackCount; }
    std::uint32_t bytesPerTick() const { return m_bytesPerTick; }

private:
    void start();
    void fail(Failure cause);
    void writeHeader();
    // Counts bytes into the open track; a track longer than its length field can hold fails.
    void addToTrack(std::size_t written);
    bool streamUsable() const;
    // Hands the staged bytes to the stream.
    void flushPending();

    std::uint16_t m_trackCount = 0;
    std::uint16_t m_division = 0;
    std::uint32_t m_bytesPerTick = 0;
    std::uint32_t m_trackLength = 0;
    std::uint32_t m_carry = 0;
    std::uint64_t m_trackStart = 0;

    Failure m_failure = Failure::none;
    bool m_closed = false;
    // Small writes are staged here and reach the stream in large blocks.
    std::vector<std::uint8_t> m_pending;
    std::uint64_t m_pendingStart = 0; // file position of m_pending[0]
};
