#pragma once

// Turns the bytes read from a raw MIDI device into what an input port's
// record buffers take: runs of SysEx bytes, and short messages one by one
// (running status undone, real-time bytes passed at once, even inside a
// SysEx). A status byte other than a real-time one ends a SysEx: that
// message passes, and the data bytes after it, up to the next status byte,
// are the rest of the cut SysEx, passed on as SysEx bytes without a start
// so that the buffers' owner sees them as such (the sequencer's own parser
// ends the SysEx the same way, without F7).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ports/layer/buffers/InputBufferQueue.h"

namespace portlayer::alsa {

class RawMidiParser {
public:
    void parse(const std::uint8_t* data, std::size_t size, InputBufferQueue& buffers);

private:
    enum class State {
        between, // no SysEx open: data bytes belong to the short message
        sysex,   // inside a SysEx
        cutTail, // after a cut and its short message: the rest of that SysEx
    };
    void shortMessageByte(std::uint8_t byte, InputBufferQueue& buffers);

    State m_state = State::between;
    std::uint8_t m_status = 0; // of the short message being read (running status); 0 for none
    std::uint8_t m_data[2] = {};
    std::size_t m_dataHave = 0;
    bool m_cutBy = false; // the short message being read cut a SysEx
};

} // namespace portlayer::alsa
