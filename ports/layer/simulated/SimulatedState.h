#pragma once

// The inside of the simulated backend, shared by its two files: the cables
// with their timing and faults (SimulatedBackend.cpp), and the ports'
// own operations (SimulatedPorts.cpp). All of it is used with `mutex`
// held; only the callbacks run without it, on the engine thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ports/layer/simulated/SimulatedBackend.h"
#include "ports/layer/simulated/SimulatedCallbacks.h"
#include "ports/layer/simulated/SimulatedInputPort.h"

namespace portlayer::simulated {

using Clock = std::chrono::steady_clock;

// Bytes on their way out of an output port or into an input port, paced at
// `bytesPerSecond` from the moment they reach the head of their queue.
struct Transmission {
    std::vector<std::uint8_t> bytes;    // as sent (what the capture shows)
    std::vector<std::uint8_t> arriving; // what reaches the far end
    std::uint32_t bytesPerSecond = kInstant;
    MIDIHDR* header = nullptr; // the long message's header, if any
    bool started = false;
    Clock::time_point start;
    Clock::time_point notBefore; // nothing moves before then
    std::size_t sent = 0;        // of `bytes`
    std::size_t passed = 0;      // of `arriving`
};

inline void returnHeader(MIDIHDR* header)
{
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
}

inline void markQueued(MIDIHDR* header)
{
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
}

struct SimulatedBackend::State {
    struct OpenOutput {
        unsigned index = 0;
        MidiOutProc callback = nullptr;
        DWORD_PTR instance = 0;
        std::uint64_t goneReport = 0; // the MOM_CLOSE of a port that went away
    };

    struct OpenInput {
        unsigned index = 0;
        MidiInProc callback = nullptr;
        DWORD_PTR instance = 0;
        std::uint64_t goneReport = 0; // the MIM_CLOSE of a port that went away
        Clock::time_point startTime;
        std::unique_ptr<SimulatedInputPort> driver;
    };

    struct OutputSide {
        PortSetup setup;
        const Cable* cable = nullptr;
        DWORD_PTR open = 0; // handle, 0 while closed
        std::deque<Transmission> queue;
        std::vector<std::uint8_t> sentBytes;
        std::vector<std::vector<std::uint8_t>> sentMessages;
        std::uint64_t longBytesSent = 0; // while open, for PortSetup::removedAfter
        bool removed = false;
    };

    struct InputSide {
        PortSetup setup;
        DWORD_PTR open = 0;
        std::deque<Transmission> injections;
        std::uint64_t lost = 0;
        std::uint64_t bytesArrived = 0; // while open, for PortSetup::removedAfter
        bool removed = false;
    };

    std::mutex mutex;
    std::condition_variable wake;    // the engine waits here for work
    std::condition_variable settled; // waitIdle and close wait here
    bool stopping = false;
    bool idle = true;

    Setup setup;
    std::vector<OutputSide> outputs;
    std::vector<InputSide> inputs;
    std::map<DWORD_PTR, OpenOutput> openOutputs;
    std::map<DWORD_PTR, OpenInput> openInputs;
    DWORD_PTR nextHandle = 0x1000;

    CallbackQueue callbacks;

    std::thread engine;

    // The engine thread's loop.
    void run();
    // One step of it; true while paced bytes still wait for their time.
    bool step(Clock::time_point now);

    // --- called with the mutex held ---

    void touched()
    {
        idle = false;
        wake.notify_one();
    }

    OpenOutput* findOutput(HMIDIOUT handle)
    {
        auto found = openOutputs.find(reinterpret_cast<DWORD_PTR>(handle));
        return found == openOutputs.end() ? nullptr : &found->second;
    }

    OpenInput* findInput(HMIDIIN handle)
    {
        auto found = openInputs.find(reinterpret_cast<DWORD_PTR>(handle));
        return found == openInputs.end() ? nullptr : &found->second;
    }

    std::uint64_t post(const OpenOutput& port, DWORD_PTR handle, UINT message, DWORD_PTR param1 = 0)
    {
        return callbacks.post(port.callback, handle, port.instance, message, param1);
    }

    std::uint64_t post(const OpenInput& port, DWORD_PTR handle, UINT message, DWORD_PTR param1, DWORD_PTR time)
    {
        return callbacks.post(port.callback, handle, port.instance, message, param1, time);
    }

    std::uint64_t post(const OpenInput& port, DWORD_PTR handle, UINT message)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - port.startTime);
        return post(port, handle, message, 0, static_cast<DWORD_PTR>(elapsed.count()));
    }

    // Output queues and injections; true while some wait for their time.
    bool moveBytes(Clock::time_point now);
    // Bytes reaching an input port that is not open, or not started, are lost.
    void deliverToInput(unsigned input, const std::uint8_t* bytes, std::size_t count);
    // Bytes that a far end sends back at once at `at` (Cable::replayAfter).
    void replay(unsigned input, const std::vector<std::uint8_t>& bytes, Clock::time_point at);
    // Unplugs a port that is open (PortSetup::removedAfter).
    void removeOutput(OutputSide& side);
    void removeInput(InputSide& side);
    // MMSYSERR_NODRIVER for a handle whose port went away, else
    // MMSYSERR_INVALHANDLE for one that is not open, else MMSYSERR_NOERROR.
    MMRESULT usable(HMIDIOUT handle);
    MMRESULT usable(HMIDIIN handle);

    template <typename Side, typename Caps>
    static MMRESULT getCaps(const std::vector<Side>& sides, UINT deviceId, Caps& caps);
    // Opens port `deviceId` of `sides` (ports are held by one user at a time).
    template <typename Side, typename Port, typename Callback>
    MMRESULT open(std::vector<Side>& sides, std::map<DWORD_PTR, Port>& openPorts, UINT deviceId, Callback callback,
                  DWORD_PTR instance, DWORD_PTR& handle);

    // Waits until the callbacks posted so far have run (not on the engine
    // thread itself, which would wait for ever).
    void waitForCallbacks(std::unique_lock<std::mutex>& lock, std::uint64_t upTo);
};

} // namespace portlayer::simulated
