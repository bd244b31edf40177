// The winmm backend's output calls.

#include "ports/layer/winmm/WinmmBackend.h"

namespace portlayer::winmm {

MMRESULT WinmmBackend::outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD)
{
    *handle = nullptr;
    auto port = std::make_unique<OutPort>(m_reports, callback, instance);
    const MMRESULT result = ::midiOutOpen(&port->device, deviceId, reinterpret_cast<DWORD_PTR>(&OutPort::winmmCallback),
                                          reinterpret_cast<DWORD_PTR>(port.get()), CALLBACK_FUNCTION);
    std::lock_guard lock(m_mutex);
    if (result != MMSYSERR_NOERROR) {
        m_closedOutPorts.push_back(std::move(port));
        return result;
    }
    *handle = port->handle();
    m_reports.push({nullptr, port.get(), MOM_OPEN, 0, 0, true});
    m_outPorts.push_back(std::move(port));
    return MMSYSERR_NOERROR;
}

OutPort* WinmmBackend::findOut(HMIDIOUT handle)
{
    for (auto& port : m_outPorts)
        if (port->handle() == handle && !port->closing)
            return port.get();
    return nullptr;
}

MMRESULT WinmmBackend::outShortMsg(HMIDIOUT handle, DWORD message)
{
    std::unique_lock lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    // Its bytes delay the long messages behind them.
    port->wireTime(midi::shortMessageLength(static_cast<std::uint8_t>(message & 0xFF)));
    const ::HMIDIOUT device = port->device;
    lock.unlock();
    const MMRESULT result = ::midiOutShortMsg(device, message);
    lock.lock();
    if (result == MMSYSERR_NODRIVER && findOut(handle) == port)
        outVanished(*port);
    return result;
}

MMRESULT WinmmBackend::outPrepareHeader(HMIDIOUT handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    return prepareTwin(port->twins, header, port->device, ::midiOutPrepareHeader, ::midiOutUnprepareHeader);
}

MMRESULT WinmmBackend::outLongMsg(HMIDIOUT handle, MIDIHDR* header)
{
    std::unique_lock lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    Twin* twin = twinOf(port->twins, header);
    if (!twin)
        return MIDIERR_UNPREPARED;
    twin->queued = true;
    twin->driverDone = false;
    twin->cut = false;
    header->dwBytesRecorded = 0;
    header->dwFlags.store((header->dwFlags.load() & ~MHDR_DONE) | MHDR_INQUEUE);
    if (!(twin->winmm.dwFlags & MHDR_PREPARED)) {
        // Empty: nothing goes to the driver; done on the delivery thread.
        twin->driverDone = true;
        twin->due = port->wireTime(0);
        return MMSYSERR_NOERROR;
    }
    // Set before the call: a driver may give the message back inside it.
    const auto wireFreeBefore = port->wireFreeAt;
    twin->due = port->wireTime(header->dwBufferLength);
    const ::HMIDIOUT device = port->device;
    ::MIDIHDR* winmmHeader = &twin->winmm;
    lock.unlock();
    // The whole message in one call: winmm drivers (Wine's among them) take
    // each long message as a SysEx of its own. Without the mutex: a driver
    // may send the whole message before it returns, and input and the other
    // ports' reports go on meanwhile.
    const MMRESULT result = ::midiOutLongMsg(device, winmmHeader, sizeof *winmmHeader);
    lock.lock();
    if (result == MMSYSERR_NOERROR)
        return MMSYSERR_NOERROR;
    if (findOut(handle) != port || twinOf(port->twins, header) != twin)
        return result; // closed meanwhile by another thread, which gave it back
    twin->queued = false;
    port->wireFreeAt = wireFreeBefore;
    header->dwFlags.fetch_and(~MHDR_INQUEUE);
    if (result == MMSYSERR_NODRIVER)
        outVanished(*port);
    return result;
}

MMRESULT WinmmBackend::outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    unprepareTwin(port->twins, header, port->device, ::midiOutUnprepareHeader);
    return MMSYSERR_NOERROR;
}

void WinmmBackend::outVanished(OutPort& port)
{
    if (port.gone || port.closing)
        return;
    port.gone = true;
    // The messages on their way come back at once, with no bytes known to
    // have left; MOM_CLOSE follows them (deliverOutput).
    const auto now = std::chrono::steady_clock::now();
    for (auto& [header, twin] : port.twins)
        if (twin->queued) {
            twin->driverDone = true;
            twin->cut = true;
            twin->due = now;
        }
    m_reports.push({nullptr, &port, MOM_CLOSE, 0, 0, true});
}

MMRESULT WinmmBackend::outClose(HMIDIOUT handle)
{
    std::unique_lock lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    port->closing = true;
    const ::HMIDIOUT device = port->device;
    // Only a driver that still holds a message is reset, which gives it
    // back: a reset puts Note Off and Reset Controllers on all channels on
    // the wire, and closing a port sends nothing.
    const bool driverHolds = std::any_of(port->twins.begin(), port->twins.end(), [](const auto& entry) {
        return entry.second->queued && !entry.second->driverDone;
    });
    if (driverHolds && !port->gone) {
        lock.unlock();
        ::midiOutReset(device);
        lock.lock();
    }
    waitOffDeliveryThread(lock, [&] {
        return std::none_of(port->twins.begin(), port->twins.end(),
                            [](const auto& entry) { return entry.second->queued; });
    });
    // What winmm did not give back in time is given back here; the headers
    // stay prepared, as the layer marked them.
    for (auto& [header, twin] : port->twins) {
        if (twin->queued) {
            header->dwBytesRecorded = twin->driverDone && !twin->cut ? header->dwBufferLength : 0;
            header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
        }
        if (twin->winmm.dwFlags & MHDR_PREPARED)
            ::midiOutUnprepareHeader(device, &twin->winmm, sizeof twin->winmm);
    }
    port->twins.clear();
    ::midiOutClose(device);
    // A port that went away has sent its MOM_CLOSE already, or is about to.
    if (!port->gone)
        m_reports.push({nullptr, port, MOM_CLOSE, 0, 0, true});
    waitOffDeliveryThread(lock, [&] { return port->closed; });
    auto found =
        std::find_if(m_outPorts.begin(), m_outPorts.end(), [port](const auto& open) { return open.get() == port; });
    m_closedOutPorts.push_back(std::move(*found));
    m_outPorts.erase(found);
    return MMSYSERR_NOERROR;
}

} // namespace portlayer::winmm
