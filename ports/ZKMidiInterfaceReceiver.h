#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "midi/event.h"
#include "ports/SysexAssembler.h"
#include "ports/layer/port_layer.h"

// Records the System Exclusive messages that arrive at one MIDI input port
// into an event list, one event (pause 0) per complete F0...F7 message, in
// arrival order. Enough record buffers are queued for a burst of dumps, each
// queued again as soon as its bytes are taken; a message may span buffers.
// The record buffers are process-wide: at most one receiver may exist at a
// time.
//
// Calling order: construct, recordOn, any number of hasReceived,
// waitRecordOff, then read the list, then destroy. The list must not be
// touched between recordOn and the return of waitRecordOff: the callback
// thread appends to it.
//
// The end of the data is a watch window (300 ms unless set otherwise) in
// which nothing moved. Input is not stopped then: the receiver goes on
// watching until kLateDataWatch has passed with nothing more, and every
// SysEx byte that still comes counts as lost (lateData, discardedBytes). An
// instrument that pauses between its messages for longer than the window
// thus loses the rest of its dump, but never silently, unless it pauses for
// longer than the window and the watch together.
class ZKMidiInterfaceReceiver {
public:
    // The record buffers, and the longest message recorded.
    static constexpr portlayer::DWORD kRecordBufferSize = 0x10000;
    static constexpr int kRecordBufferCount = 32;
    static constexpr std::size_t kLongestMessage = 0x40000;

    explicit ZKMidiInterfaceReceiver(std::uint16_t portIndex);
    virtual ~ZKMidiInterfaceReceiver();

    ZKMidiInterfaceReceiver(const ZKMidiInterfaceReceiver&) = delete;
    ZKMidiInterfaceReceiver& operator=(const ZKMidiInterfaceReceiver&) = delete;

    // Clears the list, queues the record buffers, pauses 600 ms and starts
    // input; returns the result of starting input.
    portlayer::MMRESULT recordOn(EventList& target);

    // True once a byte has landed in a record buffer or a message has been
    // appended since recordOn. Returns at once.
    bool hasReceived() const;
    // Watches one window (300 ms by default): did data move during it?
    bool isReceiving();
    // Waits up to `timeoutSeconds` for the first data, then until the data
    // has stopped; from then on the list no longer changes. Then watches for
    // late data until a further window is quiet, and stops input. True when
    // anything was received.
    bool waitRecordOff(std::uint16_t timeoutSeconds);
    // Stops input (which returns every queued buffer), then pauses 600 ms.
    void resetInput();

    // The length of the watch window whose silence ends a reception; the
    // default is 300 ms. Set it before waitRecordOff.
    void setQuietWindow(std::chrono::milliseconds window) { m_quietWindow = window; }
    static constexpr std::chrono::milliseconds kDefaultQuietWindow{300};
    // How long the receiver goes on watching, after the end of the data was
    // found, for data that still comes.
    static constexpr std::uint16_t kLateDataWatchSeconds = 2;
    static constexpr std::chrono::milliseconds kLateDataWatch{kLateDataWatchSeconds * 1000};
    std::chrono::milliseconds quietWindow() const { return m_quietWindow; }

    // True once the end of the data was found: the list no longer changes,
    // and what still comes is late.
    bool endOfDataFound() const { return m_ended.load(); }

    // False when the port could not be opened; nothing is then ever received.
    bool isOpen() const { return m_port != nullptr; }
    // Why the port could not be opened, as a sentence (the layer's text).
    std::string openFailureText() const;
    // What the user should know about how the open port records (for
    // example that a fast dump may be lost on it), or empty.
    std::string recordingNote() const;

    // True once the port went away while open (MIM_CLOSE before our own
    // close, MMSYSERR_NODRIVER) or one of its calls failed since recordOn:
    // what was recorded may not be all that was sent.
    bool hasFailed() const { return m_failed.load() || m_portGone.load(); }
    bool portWentAway() const { return m_portGone.load(); }
    // "The input port went away after 21,042 bytes had come in." or what
    // failed; empty while nothing did.
    std::string failureText() const;

    // Bytes thrown away since recordOn: messages longer than kLongestMessage
    // (up to their F7), messages cut short (by a status byte, by the reset),
    // data not starting with F0, and everything that came after the end of
    // the data was found.
    std::uint64_t discardedBytes() const { return m_discardedBytes.load(); }

    // The part of discardedBytes that arrived without the F0 that begins a
    // message: the tail of a message whose start was lost or came before
    // input started.
    std::uint64_t bytesWithoutStart() const { return m_bytesWithoutStart.load(); }

    // True when SysEx data still arrived after the end of the data was
    // found: the sender paused for longer than the quiet window.
    bool lateData() const { return m_lateData.load(); }

    // True when the port reported, since recordOn, that input was lost
    // (MIM_ERROR, MIM_LONGERROR): how much is not known, but what was
    // recorded is not the whole of what was sent.
    bool inputLost() const { return m_inputLost.load(); }

    // Bytes of the messages appended since recordOn plus the bytes in the
    // queued record buffers right now; it never goes down until the next
    // recordOn (discarded bytes stay counted). Safe from any thread while
    // recording (for progress displays).
    std::uint64_t bytesReceived() const;

    // The input port's callback handler.
    void MidiReception(portlayer::HMIDIIN port, portlayer::UINT message, portlayer::DWORD_PTR param1,
                       portlayer::DWORD_PTR param2);

    // The entry point handed to the port layer; the instance value is the
    // receiver.
    static void midiReceptionEntry(portlayer::HMIDIIN port, portlayer::UINT message, portlayer::DWORD_PTR instance,
                                   portlayer::DWORD_PTR param1, portlayer::DWORD_PTR param2);

private:
    void queueBuffer(int index);
    // Sum of the queued buffers' counts: it moves while a SysEx arrives.
    std::uint64_t queuedCounts() const;
    // Notes a failed call (the first one counts); false unless `result` is
    // MMSYSERR_NOERROR.
    bool check(portlayer::MMRESULT result, const char* call);
    void takeBack(portlayer::MIDIHDR* header);

    void watchForLateData();
    bool dataMovedWithin(std::chrono::milliseconds window);
    int headerIndex(const portlayer::MIDIHDR* header) const;

    portlayer::HMIDIIN m_port = nullptr;
    portlayer::MMRESULT m_openResult = portlayer::MMSYSERR_NOERROR;
    portlayer::MIDIHDR m_recordHeaders[kRecordBufferCount];
    EventList* m_target = nullptr;
    std::atomic<bool> m_newMessage{false};
    std::atomic<bool> m_received{false};

    // Set while input is being stopped: a partly filled buffer that comes
    // back then holds a message cut short and stays out of the queue.
    std::atomic<bool> m_stopping{false};
    // Whether record buffer i is in the port's queue (for bytesReceived).
    std::atomic<bool> m_queued[kRecordBufferCount] = {};
    std::atomic<std::uint64_t> m_appendedBytes{0};
    std::atomic<std::uint64_t> m_pendingBytes{0}; // of a message spanning buffers
    mutable std::atomic<std::uint64_t> m_highestReported{0};
    std::atomic<std::uint64_t> m_discardedBytes{0};
    std::atomic<std::uint64_t> m_bytesWithoutStart{0};
    std::atomic<bool> m_inputLost{false};

    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_portGone{false};
    // The first failed call and its result (the caller's and the callback
    // thread's calls may fail at once), set before m_failed.
    std::atomic<const char*> m_failedCall{nullptr};
    std::atomic<portlayer::MMRESULT> m_failure{portlayer::MMSYSERR_NOERROR};
    // Set just before our own close: a MIM_CLOSE before it means the port left.
    std::atomic<bool> m_closing{false};

    std::chrono::milliseconds m_quietWindow = kDefaultQuietWindow;
    // Set once the end of the data was found: the list is complete, and what
    // still comes is discarded.
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_lateData{false};
    // Callback thread only (and recordOn, before input starts).
    SysexAssembler m_assembler{kLongestMessage};
};
