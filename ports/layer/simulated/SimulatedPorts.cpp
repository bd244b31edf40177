/*
 * Implements the calls a program makes on the simulated ports. Each call takes the state's mutex,
 * finds the port by device number or handle, changes its entry and posts reports that the engine
 * thread runs later. An open port has two linked records: its side, indexed by device number,
 * holds the handle, and an entry in a map keyed by that handle holds the index back. Opening fills
 * both and closing clears both, so they must change together. Calls that give the engine work end
 * with touched(), and the two closes also wait for their last report.
 */
#include "ports/layer/simulated/SimulatedState.h"

#include "ports/layer/port_name.h"

#include <algorithm>
#include <cstring>
#include <string>

// The simulated ports' own operations: their list and names, opening and
// closing, and the record buffers of the input ports.

namespace portlayer::simulated {
// Works for both directions, as the two caps types share the name field. A port that went away
// still answers here, since only the number and capsReadable are checked.
template <typename Side, typename Caps>
MMRESULT SimulatedBackend::State::getCaps(const std::vector<Side>& sides, UINT deviceId, Caps& caps)
{
    if (deviceId >= sides.size())
        return MMSYSERR_BADDEVICEID;
    const PortSetup& port = sides[deviceId].setup;
    if (!port.capsReadable)
        return MMSYSERR_ERROR;
    // Clears the fields that are not filled in below, so the caller never reads its own old
    // values.
    caps = Caps{};
    copyPortName(port.name, caps.szPname);
    return MMSYSERR_NOERROR;
}

// Opens a port of either direction and leaves `handle` untouched on refusal. The removed check
// comes first, so a port that went away reports MMSYSERR_NODRIVER even while its old user still
// holds it, rather than MMSYSERR_ALLOCATED.
template <typename Side, typename Port, typename Callback>
MMRESULT SimulatedBackend::State::open(std::vector<Side>& sides, std::map<DWORD_PTR, Port>& openPorts, UINT deviceId,
                                       Callback callback, DWORD_PTR instance, DWORD_PTR& handle)
{
    if (deviceId >= sides.size())
        return MMSYSERR_BADDEVICEID;
    Side& side = sides[deviceId];
    if (side.removed)
        return MMSYSERR_NODRIVER;
    if (!side.setup.opens || side.open != 0)
        return MMSYSERR_ALLOCATED;
    // Inputs and outputs draw from one counter that starts at 0x1000, so two ports open at once
    // have different handles, and 0 is free to mean closed.
    handle = side.open = nextHandle++;
    Port& port = openPorts[handle];
    port.index = deviceId;
    port.callback = callback;
    port.instance = instance;
    touched();
    return MMSYSERR_NOERROR;
}

// --- Output ---

UINT SimulatedBackend::outGetNumDevs()
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<UINT>(m_state->outputs.size());
}

// An unknown device number gets the wire rate rather than an error; an output without a cable has
// no pacing at all.
std::uint32_t SimulatedBackend::outBytesPerSecond(UINT deviceId)
{
    std::lock_guard lock(m_state->mutex);
    if (deviceId >= m_state->outputs.size())
        return midi::kWireBytesPerSecond;
    const State::OutputSide& side = m_state->outputs[deviceId];
    return side.cable != nullptr ? side.cable->bytesPerSecond : kInstant;
}

std::string SimulatedBackend::outAddress(UINT deviceId)
{
    std::lock_guard lock(m_state->mutex);
    return deviceId < m_state->outputs.size() ? m_state->outputs[deviceId].setup.address : std::string();
}

std::string SimulatedBackend::inAddress(UINT deviceId)
{
    std::lock_guard lock(m_state->mutex);
    return deviceId < m_state->inputs.size() ? m_state->inputs[deviceId].setup.address : std::string();
}

MMRESULT SimulatedBackend::outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps)
{
    std::lock_guard lock(m_state->mutex);
    const MMRESULT result = m_state->getCaps(m_state->outputs, deviceId, caps);
    if (result == MMSYSERR_NOERROR) {
        caps.wTechnology = 1; // a MIDI port
        caps.wChannelMask = 0xFFFF;
    }
    return result;
}

MMRESULT SimulatedBackend::outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD)
{
    std::lock_guard lock(m_state->mutex);
    DWORD_PTR opened = 0;
    const MMRESULT result = m_state->open(m_state->outputs, m_state->openOutputs, deviceId, callback, instance, opened);
    if (result == MMSYSERR_NOERROR) {
        // The count towards removedAfter starts again with each opening.
        m_state->outputs[deviceId].longBytesSent = 0;
        m_state->post(m_state->openOutputs[opened], opened, MOM_OPEN);
    }
    *handle = reinterpret_cast<HMIDIOUT>(opened);
    return result;
}

MMRESULT SimulatedBackend::outPrepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    // Only the handle is checked; the header is neither read nor changed.
    return m_state->usable(handle);
}

MMRESULT SimulatedBackend::outUnprepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    // Uses findOutput and not usable(), so that a program can still unprepare its headers after
    // the port went away, until it closes the handle.
    return m_state->findOutput(handle) == nullptr ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::outClose(HMIDIOUT handle)
{
    // A unique_lock, because the wait at the end has to release the mutex for the callbacks to
    // run.
    std::unique_lock lock(m_state->mutex);
    State& state = *m_state;
    State::OpenOutput* port = state.findOutput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    const DWORD_PTR key = reinterpret_cast<DWORD_PTR>(handle);
    State::OutputSide& side = state.outputs[port->index];
    // Messages not yet gone are dropped and reported done.
    for (Transmission& transmission : side.queue) {
        if (transmission.header != nullptr) {
            // Reports the part that did get out: a 100-byte message cut off after 40 bytes returns
            // with 40.
            transmission.header->dwBytesRecorded = static_cast<DWORD>(transmission.sent);
            // The flags change before the report is posted, so the callback finds the header
            // marked done.
            returnHeader(transmission.header);
            state.post(*port, key, MOM_DONE, reinterpret_cast<DWORD_PTR>(transmission.header));
        }
    }
    side.queue.clear();
    // A port that went away has sent its MOM_CLOSE already.
    const std::uint64_t last = side.removed ? port->goneReport : state.post(*port, key, MOM_CLOSE);
    side.open = 0;
    // Ends the life of *port, so `last` had to be fetched before. Reports already posted carry
    // their own copy of the callback and instance.
    state.openOutputs.erase(key);
    state.touched();
    // Reports run in the order of their numbers, so once this last one has run, the MOM_DONE
    // reports posted above have run too.
    state.waitForCallbacks(lock, last);
    return MMSYSERR_NOERROR;
}

// --- Input ---

UINT SimulatedBackend::inGetNumDevs()
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<UINT>(m_state->inputs.size());
}

MMRESULT SimulatedBackend::inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->getCaps(m_state->inputs, deviceId, caps);
}

MMRESULT SimulatedBackend::inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD)
{
    std::lock_guard lock(m_state->mutex);
    DWORD_PTR opened = 0;
    const MMRESULT result = m_state->open(m_state->inputs, m_state->openInputs, deviceId, callback, instance, opened);
    if (result == MMSYSERR_NOERROR) {
        State::OpenInput& port = m_state->openInputs[opened];
        // Must be set before MIM_OPEN is posted below, as the time in that report is counted from
        // it.
        port.startTime = Clock::now();
        m_state->inputs[deviceId].bytesArrived = 0;
        State* state = m_state.get();
        port.driver = std::make_unique<SimulatedInputPort>(
            [state, opened](UINT message, DWORD_PTR param1, DWORD_PTR time) {
                // The port is looked up by handle at each report, and at() throws when the entry
                // is gone. The driver may therefore report only while its entry is in openInputs.
                state->post(state->openInputs.at(opened), opened, message, param1, time);
            },
            [state] { state->touched(); }, m_state->inputs[deviceId].setup.fifoBytes);
        m_state->post(port, opened, MIM_OPEN);
    }
    *handle = reinterpret_cast<HMIDIIN>(opened);
    return result;
}

MMRESULT SimulatedBackend::inPrepareHeader(HMIDIIN handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->usable(handle);
}

MMRESULT SimulatedBackend::inAddBuffer(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_state->mutex);
    if (const MMRESULT refusal = m_state->usable(handle); refusal != MMSYSERR_NOERROR)
        return refusal;
    // findInput needs no null check here, since usable() has already refused handles that are not
    // open.
    m_state->findInput(handle)->driver->buffers().addBuffer(header);
    m_state->touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::inStart(HMIDIIN handle)
{
    std::lock_guard lock(m_state->mutex);
    if (const MMRESULT refusal = m_state->usable(handle); refusal != MMSYSERR_NOERROR)
        return refusal;
    State::OpenInput* port = m_state->findInput(handle);
    // A second start without a reset in between changes nothing, so the port's clock runs on.
    // After a first start, a MIM_CLOSE posted 2.5 seconds later carries the time 2500.
    if (!port->driver->started()) {
        port->driver->start();
        port->startTime = Clock::now();
    }
    m_state->touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::inReset(HMIDIIN handle)
{
    std::lock_guard lock(m_state->mutex);
    State& state = *m_state;
    if (const MMRESULT refusal = state.usable(handle); refusal != MMSYSERR_NOERROR)
        return refusal;
    State::OpenInput* port = state.findInput(handle);
    // What the port still held is lost; every queued buffer comes back.
    state.inputs[port->index].lost += port->driver->reset();
    state.touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::inUnprepareHeader(HMIDIIN handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    // As with outputs, this still succeeds for a port that went away but has not been closed.
    return m_state->findInput(handle) == nullptr ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

// The order matters: reset() returns the buffers through the notify function, which needs the
// entry in openInputs, and their reports must come before MIM_CLOSE. Only then is the entry
// erased, and the driver with it.
MMRESULT SimulatedBackend::inClose(HMIDIIN handle)
{
    std::unique_lock lock(m_state->mutex);
    State& state = *m_state;
    State::OpenInput* port = state.findInput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    const DWORD_PTR key = reinterpret_cast<DWORD_PTR>(handle);
    // Buffers still queued come back first; what the port held is lost.
    // A port that went away has done both, and sent its MIM_CLOSE.
    State::InputSide& side = state.inputs[port->index];
    if (!side.removed)
        side.lost += port->driver->reset();
    const std::uint64_t last = side.removed ? port->goneReport : state.post(*port, key, MIM_CLOSE);
    side.open = 0;
    state.openInputs.erase(key);
    state.touched();
    // Returns the buffers' reports and MIM_CLOSE to the program before the close itself returns.
    state.waitForCallbacks(lock, last);
    return MMSYSERR_NOERROR;
}

// A handle that is not open gives an empty note, just as a port without a note does.
std::string SimulatedBackend::inGetNote(HMIDIIN handle)
{
    std::lock_guard lock(m_state->mutex);
    const State::OpenInput* port = m_state->findInput(handle);
    return port == nullptr ? std::string() : m_state->inputs[port->index].setup.recordingNote;
}

} // namespace portlayer::simulated
