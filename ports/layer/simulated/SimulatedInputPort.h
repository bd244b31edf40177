#pragma once

// An open input port of the simulated backend, run as a driver runs one:
// the bytes that reach it are told apart into real-time bytes, short
// messages (with running status) and SysEx, which goes into the port's
// record buffers (the InputBufferQueue every backend uses). Bytes outside
// a message (the tail of a SysEx whose F0 was lost or came before input
// started, a lone F7, data bytes without a status) are recorded like
// SysEx, as the ALSA sequencer's SysEx events are, so that the buffer's
// owner sees and counts them.
//
// Used under the backend's lock, from the callers' threads and the
// backend's thread; the queue's reports go to `notify` on the thread that
// causes them, and the backend hands them on from its own thread.

#include <cstddef>
#include <cstdint>

#include "ports/layer/buffers/InputBufferQueue.h"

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
    // While input is stopped the parser goes on knowing whether a SysEx is
    // in progress: when input starts in the middle of one, the rest arrives
    // as a tail. Short messages start afresh (no running status).
    void followSysexWhileStopped(const std::uint8_t* bytes, std::size_t count);
    void receiveShortByte(std::uint8_t byte);
    void sendShortMessage();

    InputBufferQueue m_buffers;
    bool m_started = false;
    bool m_inSysex = false;
    std::uint8_t m_status = 0; // running status, 0 for none
    std::uint8_t m_shortMessage[3] = {};
    int m_shortCount = 0;
};

} // namespace portlayer::simulated
