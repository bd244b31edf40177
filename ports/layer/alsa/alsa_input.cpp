#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "ports/layer/alsa/AlsaBackend.h"

namespace portlayer::alsa {

namespace {

// How long midiInReset and midiInClose wait for the reader thread to give
// the buffers back: well inside the 600 ms that callers allow for it.
constexpr auto kBufferReturnLimit = std::chrono::milliseconds(500);

// What the user learns when a hardware port has to be recorded through the
// sequencer, whose 4 KiB buffer for it a fast sender overruns unseen.
std::string sequencerFallbackNote(const PortAddress& port, const std::string& device, int error)
{
    const std::string why = error == -EBUSY ? "is in use by another program"
                                            : std::string("cannot be opened (") + snd_strerror(error) + ")";
    return "The raw MIDI device of " + port.name + " (" + device + ") " + why +
           ", so its input goes through the ALSA sequencer: a fast dump may be lost.";
}

} // namespace

MMRESULT AlsaBackend::inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD)
{
    // The layer has checked the flags and passes no callback for CALLBACK_NULL.
    *handle = nullptr;
    PortAddress source;
    if (!portAt(Direction::input, deviceId, source))
        return MMSYSERR_BADDEVICEID;
    std::unique_ptr<RawMidiInput> raw;
    std::string note;
    if (const std::string device = RawMidiInput::deviceOf(source); !device.empty()) {
        int error = 0;
        raw = RawMidiInput::open(device, error);
        if (!raw) {
            note = sequencerFallbackNote(source, device, error);
            std::fprintf(stderr, "%s\n", note.c_str());
        }
    }
    {
        // The lock is held throughout: events come in as soon as a
        // subscription stands, so the port is registered before the reader
        // thread can see one for it.
        std::lock_guard lock(m_mutex);
        int own = -1;
        if (!raw) {
            own = m_client->openPortTo(source, Direction::input, nextPortName(Direction::input));
            if (own < 0)
                return MMSYSERR_ALLOCATED;
        }
        m_inPorts.push_back(std::make_unique<InPort>(source, own, std::move(raw), std::move(note), callback, instance,
                                                     [this] { wakeReader(); }));
        *handle = m_inPorts.back()->handle();
    }
    wakeReader(); // for MIM_OPEN, and to poll a raw device
    return MMSYSERR_NOERROR;
}

std::string AlsaBackend::inGetNote(HMIDIIN handle)
{
    InPort* port = findIn(handle);
    return port ? port->note : std::string();
}

MMRESULT AlsaBackend::inPrepareHeader(HMIDIIN handle, MIDIHDR*)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    return port->gone ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inAddBuffer(HMIDIIN handle, MIDIHDR* header)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    port->buffers.addBuffer(header);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inStart(HMIDIIN handle)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    port->buffers.start();
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inReset(HMIDIIN handle)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    const auto ticket = port->buffers.requestReset();
    // From inside a callback the reader thread carries the reset out right
    // after; anywhere else the buffers are back when this returns.
    if (!onReaderThread())
        port->buffers.waitForReset(ticket, kBufferReturnLimit);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inUnprepareHeader(HMIDIIN handle, MIDIHDR*)
{
    return findIn(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::inClose(HMIDIIN handle)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->ownPort >= 0)
        m_client->closePortTo(port->ownPort, port->source, Direction::input);
    std::unique_lock lock(m_mutex);
    port->closeDue = true;
    wakeReader();
    // The reader thread gives the buffers back, reports MIM_CLOSE and
    // removes the port; it cannot wait for itself.
    if (!onReaderThread())
        m_inPortClosed.wait(lock, [&] {
            return std::none_of(m_inPorts.begin(), m_inPorts.end(),
                                [handle](const auto& open) { return open->handle() == handle; });
        });
    return MMSYSERR_NOERROR;
}

} // namespace portlayer::alsa
