#pragma once

// A stand-in for winmm.dll's MIDI devices, for tests under Wine: cables from
// output N to input N that behave as Microsoft documents a MIDI driver, and
// the faults the options choose. One driver per process (a DLL's devices are
// the process's), made on first use and never destroyed, so that no thread
// is joined while the process ends. The options are read again whenever a
// port opens while none is open, so that a test can change them between
// cases.

#define _WINMM_
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "standin_options.h"

namespace standin {

using Clock = std::chrono::steady_clock;

// A client's CALLBACK_FUNCTION and instance value.
struct Client {
    DWORD_PTR function = 0;
    DWORD_PTR instance = 0;
    void call(HANDLE handle, UINT message, DWORD_PTR param1, DWORD_PTR param2) const
    {
        using Function = void(CALLBACK*)(HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
        if (function)
            reinterpret_cast<Function>(function)(handle, message, instance, param1, param2);
    }
};

// The time `bytes` take on the MIDI wire.
Clock::duration wireTime(std::size_t bytes);

class OutputDevice;
class InputDevice;

class Driver {
public:
    static Driver& instance();

    static constexpr unsigned kMostPorts = 16;

    const Options& options() const { return m_options; }
    unsigned ports() const { return m_options.ports; }
    bool removed(unsigned id) const { return id < kMostPorts && m_removed[id]; }

    // The bytes that go down cable `id`, with its fault, to input `id`.
    void carry(unsigned id, const std::uint8_t* bytes, std::size_t count);

    MMRESULT openOutput(HMIDIOUT* handle, unsigned id, Client client);
    MMRESULT openInput(HMIDIIN* handle, unsigned id, Client client);
    // Null for a handle that is not open.
    OutputDevice* output(HMIDIOUT handle);
    InputDevice* input(HMIDIIN handle);
    // The device number of an id or an open handle passed as one; -1 if none.
    int deviceOf(UINT_PTR idOrHandle);
    void closed(OutputDevice* device);
    void closed(InputDevice* device);

private:
    template <typename Device, typename Handle>
    MMRESULT openDevice(std::array<Device*, kMostPorts>& open, Handle* handle, unsigned id, Client client);

    Driver();
    // With m_mutex held.
    void readOptionsIfIdle();
    // The device goes away: its open ports give back what they hold.
    void remove(unsigned id);

    Options m_options;
    std::array<std::atomic<bool>, kMostPorts> m_removed{};
    std::mutex m_mutex;
    std::array<std::size_t, kMostPorts> m_carried{};   // bytes down each cable so far
    std::array<OutputDevice*, kMostPorts> m_outputs{}; // the open one of each number
    std::array<InputDevice*, kMostPorts> m_inputs{};
    std::set<void*> m_handles;
};

} // namespace standin
