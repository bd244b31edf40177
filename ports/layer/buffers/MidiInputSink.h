#pragma once

// What MidiInputParser hands the bytes of an input port to, told apart: an
// input port's record buffers (InputBufferQueue), or a test's recorder.

#include <cstddef>
#include <cstdint>

#include "ports/layer/port_layer.h"

namespace portlayer {

class MidiInputSink {
public:
    // SysEx bytes, in order: a message's (from its F0) or bytes without a start.
    virtual void receiveSysex(const std::uint8_t* data, std::size_t size) = 0;
    // A short message, packed with its status in the low byte, or a real-time byte.
    virtual void receiveShort(DWORD packed) = 0;
    // A status byte ended the SysEx in progress on the wire.
    virtual void receiveCut() = 0;

protected:
    ~MidiInputSink() = default;
};

} // namespace portlayer
