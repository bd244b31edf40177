#pragma once

// The record buffers of one open input port, kept the way a MIDI driver
// keeps them: SysEx bytes go into the first queued buffer as they arrive
// (its recorded count grows visibly), and the buffer goes back to its owner
// on F7, when it is full, when a new F0 starts, when a status byte other
// than a real-time one cuts the message short (without F7: the bytes of
// that message that follow are bytes without a start), and on reset. Bytes that
// arrive while no buffer is queued wait here, as in a driver's FIFO, until
// one is. Knows nothing of the MIDI system below, so that every backend can
// use it and it can be tested on its own.
//
// Two kinds of thread come here: the callers (add, start, reset) and the
// one reader thread of the backend (receive, service), which is also the
// thread that runs every callback. Callbacks run without the lock held, so
// they may add buffers again.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "ports/layer/buffers/MidiInputSink.h"
#include "ports/layer/port_layer.h"

namespace portlayer {

class InputBufferQueue final : public MidiInputSink {
public:
    // (message code, param1, param2): MIM_LONGDATA / MIM_LONGERROR with the
    // header, MIM_DATA with the packed short message; param2 is the time in
    // milliseconds since input started.
    using Notify = std::function<void(UINT, DWORD_PTR, DWORD_PTR)>;
    // Asks the reader thread to call service() soon.
    using Wake = std::function<void()>;

    // The most bytes held while no buffer is queued; the rest is dropped and
    // reported as lost input (MIM_ERROR).
    static constexpr std::size_t kMaxHeldBytes = 8u << 20;

    // `maxHeldBytes` 0 keeps nothing: SysEx that finds no queued buffer is
    // lost at once and reported, as by a driver without a FIFO.
    InputBufferQueue(Notify notify, Wake wake, std::size_t maxHeldBytes = kMaxHeldBytes);

    // --- callers' threads ---
    // Queues a header that the layer has checked (prepared, not queued, with room).
    void addBuffer(MIDIHDR* header);
    void start();
    // Stops input, drops held bytes and has the reader thread return every
    // queued buffer. The result is a ticket for waitForReset.
    std::uint64_t requestReset();
    // True once that reset has been carried out (its callbacks have run).
    bool waitForReset(std::uint64_t ticket, std::chrono::milliseconds limit);

    // --- the reader thread ---
    void receiveSysex(const std::uint8_t* data, std::size_t size) override;
    // A short message; one with a status below F8 ends a SysEx in progress.
    void receiveShort(DWORD packed) override;
    // A status byte ended the SysEx in progress (before any short message
    // it starts is whole, or one that starts none).
    void receiveCut() override;
    // The sequencer dropped events: the message in progress is broken.
    void inputLost();
    // Carries out a requested reset and moves held bytes into buffers.
    void service();
    // Stops input and returns every queued buffer (on close).
    void returnAll();

    // SysEx bytes waiting for a queued buffer.
    std::size_t heldBytes() const;

private:
    struct Returned {
        MIDIHDR* header;
        UINT message;
    };
    using Returns = std::vector<Returned>;

    // These run with m_mutex held.
    std::size_t fill(const std::uint8_t* data, std::size_t size, Returns& returns);
    void returnFront(UINT message, Returns& returns);
    static MIDIHDR* markReturned(MIDIHDR* header);
    // Ends the SysEx in progress where a status byte cut it.
    void cutSysex(Returns& returns);
    // Keeps bytes until a buffer is queued; false when some did not fit.
    bool hold(const std::uint8_t* data, std::size_t size);
    DWORD millisecondsSinceStart() const;

    void notifyReturns(const Returns& returns, DWORD time);

    const Notify m_notify;
    const Wake m_wake;
    const std::size_t m_maxHeld;

    mutable std::mutex m_mutex;
    std::deque<MIDIHDR*> m_queued;
    std::vector<MIDIHDR*> m_resetting; // taken out by a reset, not yet returned
    std::vector<std::uint8_t> m_held;  // bytes waiting for a buffer, from m_heldStart on
    std::size_t m_heldStart = 0;
    bool m_started = false;
    bool m_skipToNextF0 = false; // after lost input, until a new message begins
    bool m_sysexOpen = false;    // the last SysEx bytes received did not end with F7
    std::chrono::steady_clock::time_point m_startTime;
    std::uint64_t m_resetsRequested = 0;
    std::uint64_t m_resetsDone = 0;
    std::condition_variable m_resetDone;
};

} // namespace portlayer
