#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "midi/buffer.h"
#include "midi/event.h"
#include "ports/layer/port_layer.h"

// Sends System Exclusive data to one MIDI output port. Opening silences all
// sixteen channels (about 1.2 s); each send returns only once the port has
// let go of the message. The caller keeps the messages alive and unchanged
// until the send has returned; the header points straight at their bytes.
//
// Every port call's result is checked. A call that fails, or a port that
// goes away (MOM_CLOSE before our own close, MMSYSERR_NODRIVER, a message
// given back with fewer bytes gone than it holds), ends the transmission:
// nothing more is sent, and failureText says how far it got.
class ZKMidiInterfaceTransmitter {
public:
    explicit ZKMidiInterfaceTransmitter(std::uint16_t portIndex);
    virtual ~ZKMidiInterfaceTransmitter();

    ZKMidiInterfaceTransmitter(const ZKMidiInterfaceTransmitter&) = delete;
    ZKMidiInterfaceTransmitter& operator=(const ZKMidiInterfaceTransmitter&) = delete;

    // Every event in list order, each after its pause of m_offset seconds.
    // True when every byte went out.
    bool sendEvents(const EventList& events);
    // The one message, with no pause before it. True when every byte went out.
    bool sendMessage(const buffer& message);

    // True from just before a message is prepared until the port reports it
    // done or the send returns. Any thread may ask.
    bool isBusy() const { return m_busy.load(); }

    // False when the port could not be opened; every send then fails at once.
    bool isOpen() const { return m_port != nullptr; }
    // Why the port could not be opened, as a sentence (the layer's text).
    std::string openFailureText() const;

    // True once a call failed or the port went away: the last send did not
    // get all its bytes out.
    bool hasFailed() const { return m_failed.load(); }
    bool portWentAway() const { return m_portGone.load(); }
    // A caller that sends a dump message by message names it first, so that
    // a failure counts against the whole dump.
    void announceTotal(const EventList& events);
    // SysEx bytes that went out since the port opened, and of how many: the
    // announced dump's, or those of the sends so far.
    std::uint64_t bytesSent() const { return m_bytesSent.load(); }
    std::uint64_t bytesToSend() const { return std::max(m_bytesAnnounced.load(), m_bytesAsked.load()); }
    // "The output port went away after 21,042 of 131,078 bytes." or what
    // failed; empty while nothing did.
    std::string failureText() const;

    // The output port's completion handler.
    void MidiCompletion(portlayer::HMIDIOUT port, portlayer::UINT message, portlayer::DWORD_PTR param1,
                        portlayer::DWORD_PTR param2);

    // The entry point handed to the port layer; the instance value is the
    // transmitter.
    static void midiCompletionEntry(portlayer::HMIDIOUT port, portlayer::UINT message, portlayer::DWORD_PTR instance,
                                    portlayer::DWORD_PTR param1, portlayer::DWORD_PTR param2);

private:
    // False when the transmission has ended in a failure.
    bool sendOne(const std::uint8_t* bytes, std::size_t count, std::uint16_t pauseSeconds);
    // Notes a failed call (the first one counts); false unless `result` is
    // MMSYSERR_NOERROR.
    bool check(portlayer::MMRESULT result, const char* call);
    // The pause before the next release attempt; it ends early when the
    // port goes away, which gives the header back at once.
    void waitBeforeRetry(std::chrono::milliseconds pause);
    void beginSend(std::uint64_t total) { m_bytesAsked += total; }

    portlayer::HMIDIOUT m_port = nullptr;
    portlayer::MMRESULT m_openResult = portlayer::MMSYSERR_NOERROR;
    portlayer::MIDIHDR m_sendHeader;
    std::atomic<bool> m_busy{false};

    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_portGone{false};
    std::atomic<std::uint64_t> m_bytesSent{0};
    std::atomic<std::uint64_t> m_bytesAsked{0};
    std::atomic<std::uint64_t> m_bytesAnnounced{0};
    // What ended the transmission first, set before m_failed: a call (its
    // name and result), or the port giving a message back short.
    const char* m_failedCall = nullptr;
    portlayer::MMRESULT m_failure = portlayer::MMSYSERR_NOERROR;
    bool m_messageCut = false;

    // Set just before our own close: a MOM_CLOSE before it means the port left.
    std::atomic<bool> m_closing{false};
    // A MOM_CLOSE of a port that went away wakes the sender here.
    std::mutex m_mutex;
    std::condition_variable m_reported;
};
