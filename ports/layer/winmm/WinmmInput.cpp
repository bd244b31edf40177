// The winmm backend's input calls.

#include "ports/layer/winmm/WinmmBackend.h"

namespace portlayer::winmm {

MMRESULT WinmmBackend::inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD flags)
{
    *handle = nullptr;
    // Made before the open call, because winmm gets the port's address as its instance value and
    // may call back before midiInOpen returns.
    auto port = std::make_unique<InPort>(m_reports, callback, instance);
    const MMRESULT result =
        ::midiInOpen(&port->device, deviceId, reinterpret_cast<DWORD_PTR>(&InPort::winmmCallback),
                     reinterpret_cast<DWORD_PTR>(port.get()), CALLBACK_FUNCTION | (flags & MIDI_IO_STATUS));
    std::lock_guard lock(m_mutex);
    if (result != MMSYSERR_NOERROR) {
        // Kept although the open failed: winmm has been given this address.
        m_closedInPorts.push_back(std::move(port));
        return result;
    }
    *handle = port->handle();
    // Pushed while `port` still owns the object. The delivery thread needs m_mutex to pass the
    // report on, so the handle is set and the port listed before the callback sees MIM_OPEN.
    m_reports.push({port.get(), nullptr, MIM_OPEN, 0, 0, true});
    m_inPorts.push_back(std::move(port));
    return MMSYSERR_NOERROR;
}

// Compares the handle with the listed ports and never follows it, so a stale or null one just
// finds nothing. A port stops being found once inClose marks it closing.
InPort* WinmmBackend::findIn(HMIDIIN handle)
{
    for (auto& port : m_inPorts)
        if (port->handle() == handle && !port->closing)
            return port.get();
    return nullptr;
}

MMRESULT WinmmBackend::inPrepareHeader(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    return prepareTwin(port->twins, header, port->device, ::midiInPrepareHeader, ::midiInUnprepareHeader);
}

MMRESULT WinmmBackend::inAddBuffer(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    Twin* idle = twinOf(port->twins, header);
    if (!idle)
        return MIDIERR_UNPREPARED;
    Twin& twin = *idle;
    // Both counts start at zero, since copyRecordedCounts copies the twin's into the header while
    // it is queued.
    twin.winmm.dwBytesRecorded = 0;
    header->dwBytesRecorded = 0;
    twin.queued = true;
    // winmm may call back inside this call; its callback only queues a report.
    const MMRESULT result = ::midiInAddBuffer(port->device, &twin.winmm, sizeof twin.winmm);
    if (result != MMSYSERR_NOERROR) {
        // Cleared before inVanished, which reports every queued twin: the refused buffer is
        // answered by the result alone, not by a MIM_LONGDATA as well.
        twin.queued = false;
        if (result == MMSYSERR_NODRIVER)
            inVanished(*port);
        return result;
    }
    // Still under the mutex, so a return reported during the call is handled after this and its
    // MHDR_DONE stays.
    header->dwFlags.store((header->dwFlags.load() & ~MHDR_DONE) | MHDR_INQUEUE);
    return MMSYSERR_NOERROR;
}

MMRESULT WinmmBackend::inStart(HMIDIIN handle)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    if (port->gone)
        return MMSYSERR_NODRIVER;
    const MMRESULT result = ::midiInStart(port->device);
    port->started = result == MMSYSERR_NOERROR;
    if (result == MMSYSERR_NODRIVER)
        inVanished(*port);
    return result;
}

// A twin stops being queued before its callback runs, so `delivering` covers the callback itself.
// With two buffers out, the first return makes it 1 and then 0 again, but the second is still
// queued; the wait ends after the second callback. A header whose twin is gone counts as returned.
void WinmmBackend::waitForReturns(InPort& port, const std::vector<MIDIHDR*>& headers,
                                  std::unique_lock<std::mutex>& lock)
{
    waitOffDeliveryThread(lock, [&] {
        return port.delivering == 0 && std::none_of(headers.begin(), headers.end(), [&](MIDIHDR* header) {
                   auto found = port.twins.find(header);
                   return found != port.twins.end() && found->second->queued;
               });
    });
}

MMRESULT WinmmBackend::inReset(HMIDIIN handle)
{
    std::unique_lock lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    // Only buffers queued now are waited for; others added during the reset do not hold it up.
    std::vector<MIDIHDR*> queued;
    for (auto& [header, twin] : port->twins)
        if (twin->queued)
            queued.push_back(header);
    port->started = false;
    const ::HMIDIIN device = port->device;
    const bool gone = port->gone;
    // The delivery thread needs the mutex to hand the buffers back while winmm resets.
    lock.unlock();
    // A device that went away gives its buffers back all the same (inVanished).
    const MMRESULT result = gone ? MMSYSERR_NODRIVER : ::midiInReset(device);
    lock.lock();
    // If another thread closed the port meanwhile, the pointer still holds, as closed ports are
    // kept. Running out of time does not show in the result.
    waitForReturns(*port, queued, lock);
    return result;
}

MMRESULT WinmmBackend::inUnprepareHeader(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    // There is no check for `gone`, so headers can still be released after the device went away.
    unprepareTwin(port->twins, header, port->device, ::midiInUnprepareHeader);
    return MMSYSERR_NOERROR;
}

// Runs with m_mutex held, so it only queues reports; the callbacks follow on the delivery thread.
// The port stays listed until the caller closes it.
void WinmmBackend::inVanished(InPort& port)
{
    if (port.gone || port.closing)
        return;
    port.gone = true;
    // Every queued buffer comes back, as far as winmm has filled it (one
    // that winmm gave back already is passed on once), then MIM_CLOSE.
    for (auto& [header, twin] : port.twins)
        if (twin->queued)
            m_reports.push({&port, nullptr, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(&twin->winmm), 0, false});
    m_reports.push({&port, nullptr, MIM_CLOSE, 0, 0, true});
}

MMRESULT WinmmBackend::inClose(HMIDIIN handle)
{
    // Resetting while the port can still be found lets its buffers return through the callback. A
    // device that is gone does not stop the close.
    if (inReset(handle) == MMSYSERR_INVALHANDLE)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock lock(m_mutex);
    // Looked up again, since another thread may have closed the port between the two locks.
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    // From here deliverInput drops winmm's own reports for this port.
    port->closing = true;
    // A buffer queued again after the reset (by a callback) comes back now.
    if (!port->gone)
        ::midiInReset(port->device);
    for (auto& [header, twin] : port->twins) {
        // No callback will report these buffers any more, so the flags alone tell the caller they
        // are back.
        if (twin->queued)
            header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
        if (twin->winmm.dwFlags & MHDR_PREPARED)
            ::midiInUnprepareHeader(port->device, &twin->winmm, sizeof twin->winmm);
    }
    port->twins.clear();
    ::midiInClose(port->device);
    // A port that went away has sent its MIM_CLOSE already, or is about to.
    if (!port->gone)
        m_reports.push({port, nullptr, MIM_CLOSE, 0, 0, true});
    // On the delivery thread this does not wait, and MIM_CLOSE is passed on after inClose has
    // returned.
    waitOffDeliveryThread(lock, [&] { return port->closed; });
    // Searched only now, because the wait releases the mutex and the list may have changed.
    auto found =
        std::find_if(m_inPorts.begin(), m_inPorts.end(), [port](const auto& open) { return open.get() == port; });
    m_closedInPorts.push_back(std::move(*found));
    m_inPorts.erase(found);
    return MMSYSERR_NOERROR;
}

} // namespace portlayer::winmm
