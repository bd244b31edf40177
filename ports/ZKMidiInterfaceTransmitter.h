#pragma once

#include <atomic>
#include <cstdint>

#include "midi/buffer.h"
#include "midi/event.h"
#include "ports/layer/port_layer.h"

// Sends System Exclusive data to one MIDI output port. Opening silences all
// sixteen channels (about 1.2 s); each send returns only once the port has
// let go of the message. The caller keeps the messages alive and unchanged
// until the send has returned; the header points straight at their bytes.
class ZKMidiInterfaceTransmitter {
public:
    explicit ZKMidiInterfaceTransmitter(std::uint16_t portIndex);
    virtual ~ZKMidiInterfaceTransmitter();

    ZKMidiInterfaceTransmitter(const ZKMidiInterfaceTransmitter&) = delete;
    ZKMidiInterfaceTransmitter& operator=(const ZKMidiInterfaceTransmitter&) = delete;

    // Every event in list order, each after its pause of m_offset seconds.
    void sendEvents(const EventList& events);
    // The one message, with no pause before it.
    void sendMessage(const buffer& message);

    // True from just before a message is prepared until the port reports it
    // done or the send returns. Any thread may ask.
    bool isBusy() const { return m_busy.load(); }

    // False when the port could not be opened; every send then does nothing
    // on the port (but still takes its pauses).
    bool isOpen() const { return m_port != nullptr; }

    // The output port's completion handler.
    void MidiCompletion(portlayer::HMIDIOUT port, portlayer::UINT message, portlayer::DWORD_PTR param1,
                        portlayer::DWORD_PTR param2);

    // The entry point handed to the port layer; the instance value is the
    // transmitter.
    static void midiCompletionEntry(portlayer::HMIDIOUT port, portlayer::UINT message, portlayer::DWORD_PTR instance,
                                    portlayer::DWORD_PTR param1, portlayer::DWORD_PTR param2);

private:
    void sendOne(const std::uint8_t* bytes, std::size_t count, std::uint16_t pauseSeconds);

    portlayer::HMIDIOUT m_port = nullptr;
    portlayer::MIDIHDR m_sendHeader;
    std::atomic<bool> m_busy{false};
};
