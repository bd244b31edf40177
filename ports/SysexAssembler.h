#pragma once

// Joins the record buffers that an input port gives back into whole SysEx
// messages. A message may span buffers, up to a longest size; what cannot
// become a whole message is counted as thrown away: a message cut short (a
// buffer that came back neither full nor ending in F7: a status byte, a
// reset, a new F0), one longer than the longest (up to its end), and bytes
// without the F0 that begins a message. Used by one thread only (the input
// callback's).

#include <cstddef>
#include <cstdint>
#include <vector>

class SysexAssembler {
public:
    explicit SysexAssembler(std::size_t longestMessage) : m_longest(longestMessage) {}

    struct Outcome {
        bool messageDone = false;       // message() holds a whole message
        std::uint64_t discarded = 0;    // bytes thrown away by this buffer
        std::uint64_t withoutStart = 0; // of those, bytes without a start
    };

    // One buffer that came back with `count` bytes; `full`: it came back
    // because it was full, so the message may go on in the next one.
    Outcome take(const std::uint8_t* bytes, std::size_t count, bool full);
    // The message in progress was broken off (input stopped or lost): its
    // bytes are thrown away; returns how many.
    std::uint64_t dropUnfinished();

    // The whole message after take reported one; valid until the next take.
    const std::vector<std::uint8_t>& message() const { return m_message; }
    // Bytes of the unfinished message kept so far.
    std::size_t pendingBytes() const { return m_state == State::Collecting ? m_message.size() : 0; }

private:
    enum class State {
        Idle,             // between messages
        Collecting,       // a message that goes on in the next buffer
        SkippingOverlong, // the rest of a message longer than the longest
        SkippingTail,     // the rest of bytes without a start
    };

    const std::size_t m_longest;
    State m_state = State::Idle;
    std::vector<std::uint8_t> m_message;
};
