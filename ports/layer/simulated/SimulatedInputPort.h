#pragma once

// An open input port of the simulated backend, run as a driver runs one:
// the bytes that reach it go through the parser every byte-reading backend
// uses (MidiInputParser) into the port's record buffers (the
// InputBufferQueue every backend uses).
//
// Used under the backend's lock, from the callers' threads and the
// backend's thread; the queue's reports go to `notify` on the thread that
// causes them, and the backend hands them on from its own thread.

#include <cstddef>
#include <cstdint>

#include "ports/layer/buffers/InputBufferQueue.h"
#include "ports/layer/buffers/MidiInputParser.h"

namespace portlayer::simulated {

class SimulatedInputPort {
public:
    SimulatedInputPort(InputBufferQueue::Notify notify, InputBufferQueue::Wake wake, std::size_t fifoBytes);

    InputBufferQueue& buffers() { return m_buffers; }
    void start();
    bool started() const { return m_started; }
    // Stops input: the held bytes are lost (their count is returned) and
    // every queued buffer comes back.
    std::size_t reset();

    // Hands on bytes that reached the port; returns how many were lost
    // because input was not started.
    std::size_t receive(const std::uint8_t* bytes, std::size_t count);

private:
    InputBufferQueue m_buffers;
    MidiInputParser m_parser;
    bool m_started = false;
};

} // namespace portlayer::simulated
