#pragma once

// The long messages of one open output port, sent in the background by a
// thread of their own in chunks of at most 256 bytes, never faster than the
// MIDI wire (3,125 bytes per second). The kernel's bridge to a hardware port
// buffers only 4 KiB and silently drops what overflows, so a chunk goes out
// only when the bytes before it have had their time on the wire.
//
// The chunks keep to a schedule counted from the message's start: chunk k
// is due when the bytes before it have had their wire time. A late wake-up
// or a slow write is caught up by the next chunks instead of adding up, but
// only within a lag of catchUpBytes, so that the catching up can never
// overfill the bridge's buffer; beyond that the schedule starts afresh.
// A message is done (MOM_DONE, no longer in the queue) once its last chunk
// is out and its wire time has passed. While it goes, its dwBytesRecorded
// counts the bytes handed to the sink; when it comes back, the bytes whose
// wire time has passed: all of them unless the sender was stopped or the
// port went away. (The sequencer delivers our events
// at once and shows no client the bytes still buffered for a hardware port,
// so the schedule is all there is to go by.)
// Knows nothing of the MIDI system below, so that every backend can use it
// and it can be tested on its own.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "midi/byte_rules.h"
#include "ports/layer/port_layer.h"

namespace portlayer {

// Where the chunks go.
class SysexSink {
public:
    virtual ~SysexSink() = default;
    // False when the system refused the chunk: the port is taken as gone.
    virtual bool sendChunk(const std::uint8_t* data, std::size_t size) = 0;
    // Called after the last chunk of a message.
    virtual void flush() = 0;
};

class PacedSysexSender {
public:
    // (message code, param1): MOM_OPEN, MOM_DONE with the header, MOM_CLOSE.
    using Notify = std::function<void(UINT, DWORD_PTR)>;

    static constexpr double kWireBytesPerSecond = midi::kWireBytesPerSecond;
    static constexpr std::size_t kMaxChunkBytes = 256;
    // How far the schedule may fall behind and still be caught up: half of
    // the 4 KiB that the kernel buffers for a hardware port.
    static constexpr std::size_t kCatchUpBytes = 2048;

    // Starts the thread, which reports MOM_OPEN first.
    PacedSysexSender(SysexSink& sink, Notify notify, double bytesPerSecond = kWireBytesPerSecond);
    // Stops as stop() does.
    ~PacedSysexSender();
    PacedSysexSender(const PacedSysexSender&) = delete;
    PacedSysexSender& operator=(const PacedSysexSender&) = delete;

    // Queues a header that the layer has checked (prepared, not queued); the
    // call returns at once. MMSYSERR_ERROR once stopped, MMSYSERR_NODRIVER
    // once the port has gone.
    MMRESULT queue(MIDIHDR* header);
    // Bytes that went out on the side (short messages) take wire time too.
    void wireUsed(std::size_t bytes);
    // Ends the thread after the chunk in progress: messages not yet sent are
    // given back done, then MOM_CLOSE is reported. Waits for the thread.
    void stop();
    bool isSenderThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // The port went away (the system said so): as a failed write does, this
    // ends the message in flight, gives it back with dwBytesRecorded set to
    // the bytes whose wire time has passed, gives the queued ones back with
    // none, and reports MOM_CLOSE. Returns at once; stop() still ends the
    // thread, without a second MOM_CLOSE.
    void portGone();
    bool gone() const;

private:
    void run();
    void sendMessage(MIDIHDR* header, std::unique_lock<std::mutex>& lock);
    // Waits until the wire is free; false when stopped meanwhile.
    bool waitForWire(std::unique_lock<std::mutex>& lock);
    // Moves a schedule that has fallen too far behind up to the catch-up limit.
    void limitLag(std::chrono::steady_clock::time_point now);
    void giveBack(MIDIHDR* header, std::size_t bytesLeft, std::unique_lock<std::mutex>& lock);
    // Of `sent` bytes handed over, those whose wire time has passed.
    std::size_t bytesOnTheWire(std::size_t sent) const;

    SysexSink& m_sink;
    const Notify m_notify;
    const std::chrono::nanoseconds m_byteTime;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MIDIHDR*> m_queue;
    bool m_stopping = false;
    bool m_gone = false;
    const std::chrono::nanoseconds m_catchUpTime;
    // When the bytes handed over so far will have left on the wire: the
    // schedule's next due time.
    std::chrono::steady_clock::time_point m_wireFreeAt;
    std::thread m_thread; // last: it uses everything above
};

} // namespace portlayer
