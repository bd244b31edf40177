#pragma once

#include <atomic>
#include <cstdint>

#include "midi/event.h"
#include "ports/layer/port_layer.h"

// Records the System Exclusive messages that arrive at one MIDI input port
// into an event list, one event (pause 0) per complete F0...F7 message, in
// arrival order. The two record buffers are process-wide: at most one
// receiver may exist at a time.
//
// Calling order: construct, recordOn, any number of hasReceived,
// waitRecordOff, then read the list, then destroy. The list must not be
// touched between recordOn and the return of waitRecordOff: the callback
// thread appends to it.
class ZKMidiInterfaceReceiver {
public:
    // Size of each record buffer, and so the longest message recorded.
    static constexpr portlayer::DWORD recordBufferSize = 0x40000;

    explicit ZKMidiInterfaceReceiver(std::uint16_t portIndex);
    virtual ~ZKMidiInterfaceReceiver();

    ZKMidiInterfaceReceiver(const ZKMidiInterfaceReceiver&) = delete;
    ZKMidiInterfaceReceiver& operator=(const ZKMidiInterfaceReceiver&) = delete;

    // Clears the list, queues both record buffers, pauses 600 ms and starts
    // input; returns the result of starting input.
    portlayer::MMRESULT recordOn(EventList& target);

    // True once a byte has landed in a record buffer or a message has been
    // appended since recordOn. Returns at once.
    bool hasReceived() const;
    // Watches one 300 ms window: did data move during it?
    bool isReceiving();
    // Waits up to `timeoutSeconds` for the first data, then until the data
    // has stopped, then stops input. True when anything was received.
    bool waitRecordOff(std::uint16_t timeoutSeconds);
    // Stops input (which returns every queued buffer), then pauses 600 ms.
    void resetInput();

    // False when the port could not be opened; nothing is then ever received.
    bool isOpen() const { return m_port != nullptr; }

    // Bytes thrown away since recordOn: messages longer than a record buffer
    // (up to their F7), messages cut by the reset, data not starting with F0.
    std::uint64_t discardedBytes() const { return m_discardedBytes.load(); }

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
    void takeBack(portlayer::MIDIHDR* header);
    void discard(int index, portlayer::DWORD count);
    int headerIndex(const portlayer::MIDIHDR* header) const;

    portlayer::HMIDIIN m_port = nullptr;
    portlayer::MIDIHDR m_recordHeaders[2];
    EventList* m_target = nullptr;
    std::atomic<bool> m_newMessage{false};
    std::atomic<bool> m_received{false};

    // Set while input is being stopped: a partly filled buffer that comes
    // back then holds a message cut short and stays out of the queue.
    std::atomic<bool> m_stopping{false};
    // Whether record buffer i is in the port's queue (for bytesReceived).
    std::atomic<bool> m_queued[2] = {false, false};
    std::atomic<std::uint64_t> m_appendedBytes{0};
    mutable std::atomic<std::uint64_t> m_highestReported{0};
    std::atomic<std::uint64_t> m_discardedBytes{0};
    std::atomic<bool> m_inputLost{false};
};
