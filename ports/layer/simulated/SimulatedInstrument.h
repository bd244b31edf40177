#pragma once

// An instrument at the far end of simulated cables, for trying the dump
// utility without hardware. It sits behind the ports "Simulated MIDI In"
// (input 0, where it sends) and "Simulated MIDI Out" (output 0, where it
// listens). A while after a program starts input 0, as a user starts the
// dump on the instrument once Receive is pressed, it sends its dump there at
// the wire rate. It keeps every SysEx message that reaches it, so that the
// program can check what arrived.
//
// It is a backend of its own that hands every call to a SimulatedBackend
// holding the ports; it only watches input 0 being started.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ports/layer/simulated/SimulatedBackend.h"

namespace portlayer::simulated {

class SimulatedInstrument final : public Backend {
public:
    // `dump`: the bytes it sends, SysEx messages one after the other.
    explicit SimulatedInstrument(std::vector<std::uint8_t> dump,
                                 std::chrono::milliseconds delay = std::chrono::seconds(2));
    ~SimulatedInstrument() override;

    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    // The SysEx messages that reached the instrument since the last call.
    std::vector<std::vector<std::uint8_t>> takeReceived();
    // Its ports, for tests that plug others in beside them or pull them out.
    SimulatedBackend& ports() { return m_ports; }

    // Backend
    UINT outGetNumDevs() override { return m_ports.outGetNumDevs(); }
    MMRESULT outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps) override { return m_ports.outGetDevCaps(deviceId, caps); }
    MMRESULT outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD flags) override
    {
        return m_ports.outOpen(handle, deviceId, callback, instance, flags);
    }
    MMRESULT outShortMsg(HMIDIOUT handle, DWORD message) override { return m_ports.outShortMsg(handle, message); }
    std::uint32_t outBytesPerSecond(UINT deviceId) override { return m_ports.outBytesPerSecond(deviceId); }
    std::string outAddress(UINT deviceId) override { return m_ports.outAddress(deviceId); }
    std::string inAddress(UINT deviceId) override { return m_ports.inAddress(deviceId); }
    MMRESULT outPrepareHeader(HMIDIOUT handle, MIDIHDR* header) override
    {
        return m_ports.outPrepareHeader(handle, header);
    }
    MMRESULT outLongMsg(HMIDIOUT handle, MIDIHDR* header) override { return m_ports.outLongMsg(handle, header); }
    MMRESULT outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) override
    {
        return m_ports.outUnprepareHeader(handle, header);
    }
    MMRESULT outClose(HMIDIOUT handle) override { return m_ports.outClose(handle); }

    UINT inGetNumDevs() override { return m_ports.inGetNumDevs(); }
    MMRESULT inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps) override { return m_ports.inGetDevCaps(deviceId, caps); }
    MMRESULT inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD flags) override;
    MMRESULT inPrepareHeader(HMIDIIN handle, MIDIHDR* header) override
    {
        return m_ports.inPrepareHeader(handle, header);
    }
    MMRESULT inAddBuffer(HMIDIIN handle, MIDIHDR* header) override { return m_ports.inAddBuffer(handle, header); }
    MMRESULT inStart(HMIDIIN handle) override;
    MMRESULT inReset(HMIDIIN handle) override;
    MMRESULT inUnprepareHeader(HMIDIIN handle, MIDIHDR* header) override
    {
        return m_ports.inUnprepareHeader(handle, header);
    }
    MMRESULT inClose(HMIDIIN handle) override;

private:
    using Clock = std::chrono::steady_clock;
    void play();

    SimulatedBackend m_ports;
    const std::vector<std::uint8_t> m_dump;
    const std::chrono::milliseconds m_delay;
    std::size_t m_messagesTaken = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    HMIDIIN m_listener = nullptr;           // input 0 while open
    std::optional<Clock::time_point> m_due; // when the dump is to start
    bool m_stopping = false;
    std::thread m_player;
};

// Makes a simulated instrument sending `dump` this process's active backend
// the first time, and returns it every time. Aborts when another backend was
// chosen before.
SimulatedInstrument& installInstrument(std::vector<std::uint8_t> dump);

// The instrument installed by installInstrument, or null.
SimulatedInstrument* installedInstrument();

} // namespace portlayer::simulated
