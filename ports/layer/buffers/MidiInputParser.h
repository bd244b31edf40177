#pragma once

// Turns a stream of MIDI bytes, as an input port reads it off the wire, into
// what the port's record buffers (InputBufferQueue, a MidiInputSink) take:
// runs of SysEx bytes, short messages one by one with running status undone,
// and real-time bytes at once, even inside a SysEx. Every backend that reads
// bytes rather than messages (the ALSA backend's raw MIDI input, the
// simulated cables) goes through this one parser.
//
// Every byte is passed on or its loss shows:
// - a status byte other than a real-time one or F7 ends a SysEx on the wire
//   (receiveCut), and is then read as what it is;
// - bytes that belong to no message (data bytes with no status to go with
//   them, a lone F7) are passed on as SysEx bytes without a start, which
//   the buffers' owner counts as lost: they are often the rest of a SysEx
//   whose F0 was lost or cut off.
// A short message that a status byte breaks off before its last data byte
// passes nothing, as in every MIDI receiver.
//
// Keeps the message in progress between calls: a message may be split
// across reads anywhere.

#include <cstddef>
#include <cstdint>

#include "ports/layer/buffers/MidiInputSink.h"

namespace portlayer {

class MidiInputParser {
public:
    void parse(const std::uint8_t* data, std::size_t size, MidiInputSink& sink);
    // Forgets the message in progress (input was reset).
    void reset();
    // Forgets the short message in progress and running status, but not a
    // SysEx in progress: for input that starts reading the wire, whose
    // data bytes then have no status yet, while the rest of a SysEx begun
    // before is still known for what it is.
    void forgetRunningStatus();

private:
    void realTimeByte(std::uint8_t byte, MidiInputSink& sink);
    void shortMessageByte(std::uint8_t byte, MidiInputSink& sink);

    // SysEx bytes are being passed on: those of a SysEx, or bytes without a
    // start, up to the next status byte.
    bool m_inSysex = false;
    std::uint8_t m_status = 0; // of the short message being read (running status); 0 for none
    std::uint8_t m_data[2] = {};
    std::size_t m_dataHave = 0;
};

} // namespace portlayer
