/*
 * Drives the output ports: short messages go to the sequencer client during the call, while long
 * ones are queued with the port's own sender. Once that sender counts as gone, short messages and
 * header preparation answer MMSYSERR_NODRIVER, but unpreparing and closing still work, so a caller
 * can clean up.
 */
#include <algorithm>

#include "midi/byte_rules.h"
#include "ports/layer/alsa/AlsaBackend.h"

namespace portlayer::alsa {

MMRESULT AlsaBackend::outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD)
{
    // The layer has checked the flags and passes no callback for CALLBACK_NULL.
    *handle = nullptr;
    PortAddress destination;
    if (!portAt(Direction::output, deviceId, destination))
        return MMSYSERR_BADDEVICEID;
    std::lock_guard lock(m_mutex);
    // Connecting and registering happen under one lock. peerLeft takes the same lock, so it cannot
    // search m_outPorts between the two steps and miss a destination that has just left.
    const int own = m_client->openPortTo(destination, Direction::output, nextPortName(Direction::output));
    if (own < 0)
        return MMSYSERR_ALLOCATED;
    m_outPorts.push_back(std::make_unique<OutPort>(*m_client, destination, own, callback, instance));
    *handle = m_outPorts.back()->handle();
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::outShortMsg(HMIDIOUT handle, DWORD message)
{
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->sender.gone())
        return MMSYSERR_NODRIVER;
    // The status byte is the low byte, then data 1, then data 2.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
                                   static_cast<std::uint8_t>(message >> 16)};
    // For 0x00403C90 the bytes are 90 3C 40 and all three are sent; for 0x05C0 the length is 2, so
    // the third byte stays behind.
    const std::size_t length = midi::shortMessageLength(bytes[0]);
    if (length == 0)
        return MMSYSERR_INVALPARAM;
    if (!m_client->sendShort(port->ownPort, bytes, length)) {
        // The destination is gone, or the sequencer refused it for good.
        port->sender.portGone();
        return MMSYSERR_NODRIVER;
    }
    port->sender.wireUsed(length);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::outPrepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    return port->sender.gone() ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::outLongMsg(HMIDIOUT handle, MIDIHDR* header)
{
    OutPort* port = findOut(handle);
    return port ? port->sender.queue(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::outUnprepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    return findOut(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::outClose(HMIDIOUT handle)
{
    std::unique_ptr<OutPort> port;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(m_outPorts.begin(), m_outPorts.end(),
                                  [handle](const auto& open) { return open->handle() == handle; });
        if (found == m_outPorts.end())
            return MMSYSERR_INVALHANDLE;
        // The sender thread cannot wait for itself to end.
        if ((*found)->sender.isSenderThread())
            return MMSYSERR_ERROR;
        // Taking ownership under the lock means a second close of this handle finds nothing and
        // gets MMSYSERR_INVALHANDLE.
        port = std::move(*found);
        m_outPorts.erase(found);
    }
    // Stopped without m_mutex, because waiting here with it held would block the reader thread in
    // peerLeft.
    port->sender.stop();
    m_client->closePortTo(port->ownPort, port->destination, Direction::output);
    return MMSYSERR_NOERROR;
}

} // namespace portlayer::alsa
