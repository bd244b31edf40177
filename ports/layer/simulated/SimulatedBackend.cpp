#include "ports/layer/simulated/SimulatedBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "midi/byte_rules.h"
#include "ports/layer/simulated/SimulatedCallbacks.h"
#include "ports/layer/simulated/SimulatedInputPort.h"

namespace portlayer::simulated {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void misuse(const char* what)
{
    std::fprintf(stderr, "simulated MIDI backend: %s\n", what);
    std::abort();
}

// Bytes on their way out of an output port or into an input port, paced at
// `bytesPerSecond` from the moment they reach the head of their queue.
struct Transmission {
    std::vector<std::uint8_t> bytes;     // as sent (what the capture shows)
    std::vector<std::uint8_t> arriving;  // what reaches the far end
    std::uint32_t bytesPerSecond = instant;
    MIDIHDR* header = nullptr;           // the long message's header, if any
    bool started = false;
    Clock::time_point start;
    std::size_t sent = 0;    // of `bytes`
    std::size_t passed = 0;  // of `arriving`
};

// What a cable makes of a long message.
std::vector<std::uint8_t> spoil(const std::vector<std::uint8_t>& message, const std::vector<Fault>& faults)
{
    if (faults.empty())
        return message;
    std::vector<std::uint8_t> result;
    result.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        bool dropped = false;
        std::uint8_t byte = message[i];
        for (const Fault& fault : faults) {
            if (fault.kind == Fault::Kind::CutAfter && i >= fault.position)
                dropped = true;
            else if (fault.kind == Fault::Kind::DropByte && i == fault.position)
                dropped = true;
            else if (fault.kind == Fault::Kind::AlterByte && i == fault.position)
                byte = fault.value;
            else if (fault.kind == Fault::Kind::InsertBytes && i == fault.position)
                result.insert(result.end(), fault.count, fault.value);
        }
        if (!dropped)
            result.push_back(byte);
    }
    const bool twice = std::any_of(faults.begin(), faults.end(),
                                   [](const Fault& fault) { return fault.kind == Fault::Kind::SendTwice; });
    if (twice) {
        const std::size_t once = result.size();
        result.reserve(once * 2);
        std::copy_n(result.begin(), once, std::back_inserter(result));
    }
    return result;
}

// The bytes of a packed short message, low byte first, as many as its
// status byte calls for.
std::vector<std::uint8_t> unpackShortMessage(DWORD message)
{
    const std::size_t length = midi::lengthTakingUnknownAsOne(static_cast<std::uint8_t>(message & 0xFF));
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<std::uint8_t>(message >> (8 * i)));
    return bytes;
}

void copyName(char (&target)[32], const std::string& name)
{
    std::memset(target, 0, sizeof target);
    std::memcpy(target, name.data(), std::min(name.size(), sizeof target - 1));
}

void returnHeader(MIDIHDR* header)
{
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
}

void markQueued(MIDIHDR* header)
{
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
}

} // namespace

struct SimulatedBackend::State {
    struct OpenOutput {
        unsigned index = 0;
        MidiOutProc callback = nullptr;
        DWORD_PTR instance = 0;
    };

    struct OpenInput {
        unsigned index = 0;
        MidiInProc callback = nullptr;
        DWORD_PTR instance = 0;
        Clock::time_point startTime;
        std::unique_ptr<SimulatedInputPort> driver;
    };

    struct OutputSide {
        PortSetup setup;
        const Cable* cable = nullptr;
        DWORD_PTR open = 0;  // handle, 0 while closed
        std::deque<Transmission> queue;
        std::vector<std::uint8_t> sentBytes;
        std::vector<std::vector<std::uint8_t>> sentMessages;
    };

    struct InputSide {
        PortSetup setup;
        DWORD_PTR open = 0;
        std::deque<Transmission> injections;
        std::uint64_t lost = 0;
    };

    std::mutex mutex;
    std::condition_variable wake;     // the engine waits here for work
    std::condition_variable settled;  // waitIdle and close wait here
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

    // Moves the bytes of `transmission` that are due by `now`; true when
    // it is complete.
    template <typename Sink>
    static bool advance(Transmission& transmission, Clock::time_point now, Sink&& sink)
    {
        if (!transmission.started) {
            transmission.started = true;
            transmission.start = now;
        }
        const std::size_t total = transmission.bytes.size();
        std::size_t due = total;
        if (transmission.bytesPerSecond != instant) {
            const double seconds = std::chrono::duration<double>(now - transmission.start).count();
            due = std::min(total, static_cast<std::size_t>(seconds * transmission.bytesPerSecond));
        }
        if (due <= transmission.sent && due < total)
            return false;
        // The far end sees the spoilt bytes in step with the sent ones.
        const std::size_t arriving = transmission.arriving.size();
        const std::size_t passedDue = due == total ? arriving : due * arriving / total;
        sink(transmission.sent, due, transmission.passed, passedDue);
        transmission.sent = due;
        transmission.passed = passedDue;
        return due == total;
    }

    // Bytes reaching an input port that is not open, or not started, are lost.
    void deliverToInput(unsigned input, const std::uint8_t* bytes, std::size_t count)
    {
        if (count == 0)
            return;
        InputSide& side = inputs[input];
        OpenInput* port = findInput(reinterpret_cast<HMIDIIN>(side.open));
        side.lost += port == nullptr ? count : port->driver->receive(bytes, count);
    }

    // Output queues and injections; true while some wait for their time.
    bool moveBytes(Clock::time_point now)
    {
        bool paced = false;
        for (OutputSide& side : outputs) {
            while (!side.queue.empty()) {
                Transmission& head = side.queue.front();
                const bool done = advance(head, now, [&](std::size_t from, std::size_t to, std::size_t passedFrom,
                                                         std::size_t passedTo) {
                    side.sentBytes.insert(side.sentBytes.end(), head.bytes.begin() + from, head.bytes.begin() + to);
                    if (side.cable != nullptr)
                        deliverToInput(side.cable->input, head.arriving.data() + passedFrom, passedTo - passedFrom);
                });
                if (!done) {
                    paced = true;
                    break;
                }
                side.sentMessages.push_back(std::move(head.bytes));
                if (head.header != nullptr) {
                    returnHeader(head.header);
                    if (OpenOutput* port = findOutput(reinterpret_cast<HMIDIOUT>(side.open)))
                        post(*port, side.open, MOM_DONE, reinterpret_cast<DWORD_PTR>(head.header));
                }
                side.queue.pop_front();
            }
        }
        for (std::size_t input = 0; input < inputs.size(); ++input) {
            InputSide& side = inputs[input];
            while (!side.injections.empty()) {
                Transmission& head = side.injections.front();
                const bool done = advance(head, now, [&](std::size_t, std::size_t, std::size_t from, std::size_t to) {
                    deliverToInput(static_cast<unsigned>(input), head.arriving.data() + from, to - from);
                });
                if (!done) {
                    paced = true;
                    break;
                }
                side.injections.pop_front();
            }
        }
        return paced;
    }

    template <typename Side, typename Caps>
    static MMRESULT getCaps(const std::vector<Side>& sides, UINT deviceId, Caps& caps)
    {
        if (deviceId >= sides.size())
            return MMSYSERR_BADDEVICEID;
        const PortSetup& port = sides[deviceId].setup;
        if (!port.capsReadable)
            return MMSYSERR_ERROR;
        caps = Caps{};
        copyName(caps.szPname, port.name);
        return MMSYSERR_NOERROR;
    }

    // Opens port `deviceId` of `sides` (ports are held by one user at a time).
    template <typename Side, typename Port, typename Callback>
    MMRESULT open(std::vector<Side>& sides, std::map<DWORD_PTR, Port>& openPorts, UINT deviceId, Callback callback,
                  DWORD_PTR instance, DWORD_PTR& handle)
    {
        if (deviceId >= sides.size())
            return MMSYSERR_BADDEVICEID;
        Side& side = sides[deviceId];
        if (!side.setup.opens || side.open != 0)
            return MMSYSERR_ALLOCATED;
        handle = side.open = nextHandle++;
        Port& port = openPorts[handle];
        port.index = deviceId;
        port.callback = callback;
        port.instance = instance;
        touched();
        return MMSYSERR_NOERROR;
    }

    // One engine step; true while paced bytes still wait for their time.
    bool step(Clock::time_point now)
    {
        const bool paced = moveBytes(now);
        // Held bytes move into buffers queued since.
        for (auto& [handle, port] : openInputs)
            port.driver->buffers().service();
        return paced;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            const bool paced = step(Clock::now());
            if (callbacks.runPosted(lock)) {
                settled.notify_all();
                continue;
            }
            if (callbacks.passUncalled())
                settled.notify_all();
            if (paced) {
                wake.wait_for(lock, std::chrono::milliseconds(1));
            } else {
                idle = true;
                settled.notify_all();
                wake.wait(lock, [this] { return stopping || !idle; });
            }
        }
    }

    // Waits until the callbacks posted so far have run (not on the engine
    // thread itself, which would wait for ever).
    void waitForCallbacks(std::unique_lock<std::mutex>& lock, std::uint64_t upTo)
    {
        if (std::this_thread::get_id() == engine.get_id())
            return;
        settled.wait(lock, [&] { return stopping || callbacks.hasRun(upTo); });
    }
};

Setup loopbackSetup(std::uint32_t bytesPerSecond)
{
    Setup setup;
    setup.outputs.push_back({"Simulated MIDI Out"});
    setup.inputs.push_back({"Simulated MIDI In"});
    setup.cables.push_back({0, 0, bytesPerSecond, {}});
    return setup;
}

SimulatedBackend::SimulatedBackend() : m_state(std::make_unique<State>())
{
    m_state->engine = std::thread([state = m_state.get()] { state->run(); });
}

SimulatedBackend::~SimulatedBackend()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    m_state->settled.notify_all();
    m_state->engine.join();
}

void SimulatedBackend::configure(const Setup& setup)
{
    std::unique_lock lock(m_state->mutex);
    State& state = *m_state;
    std::vector<bool> wired(setup.outputs.size(), false);
    for (const Cable& cable : setup.cables) {
        if (cable.output >= setup.outputs.size() || cable.input >= setup.inputs.size())
            misuse("a cable names a port that does not exist");
        if (wired[cable.output])
            misuse("an output port has more than one cable");
        wired[cable.output] = true;
    }
    state.setup = setup;
    state.openOutputs.clear();
    state.openInputs.clear();
    state.callbacks.forget();
    state.outputs.assign(setup.outputs.size(), {});
    state.inputs.assign(setup.inputs.size(), {});
    for (std::size_t i = 0; i < setup.outputs.size(); ++i)
        state.outputs[i].setup = setup.outputs[i];
    for (std::size_t i = 0; i < setup.inputs.size(); ++i)
        state.inputs[i].setup = setup.inputs[i];
    for (const Cable& cable : state.setup.cables)
        state.outputs[cable.output].cable = &cable;
    state.touched();
}

void SimulatedBackend::inject(unsigned input, std::vector<std::uint8_t> bytes, std::uint32_t bytesPerSecond)
{
    std::lock_guard lock(m_state->mutex);
    if (input >= m_state->inputs.size())
        misuse("inject into an input port that does not exist");
    Transmission injection;
    injection.arriving = bytes;
    injection.bytes = std::move(bytes);
    injection.bytesPerSecond = bytesPerSecond;
    m_state->inputs[input].injections.push_back(std::move(injection));
    m_state->touched();
}

bool SimulatedBackend::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    return m_state->settled.wait_for(lock, timeout, [this] { return m_state->idle; });
}

std::vector<std::uint8_t> SimulatedBackend::sentBytes(unsigned output) const
{
    std::lock_guard lock(m_state->mutex);
    return output < m_state->outputs.size() ? m_state->outputs[output].sentBytes : std::vector<std::uint8_t>{};
}

std::vector<std::vector<std::uint8_t>> SimulatedBackend::sentMessages(unsigned output) const
{
    std::lock_guard lock(m_state->mutex);
    if (output >= m_state->outputs.size())
        return {};
    return m_state->outputs[output].sentMessages;
}

std::size_t SimulatedBackend::heldBytes(unsigned input) const
{
    std::lock_guard lock(m_state->mutex);
    if (input >= m_state->inputs.size())
        return 0;
    const State::OpenInput* port = m_state->findInput(reinterpret_cast<HMIDIIN>(m_state->inputs[input].open));
    return port != nullptr ? port->driver->buffers().heldBytes() : 0;
}

std::uint64_t SimulatedBackend::lostBytes(unsigned input) const
{
    std::lock_guard lock(m_state->mutex);
    return input < m_state->inputs.size() ? m_state->inputs[input].lost : 0;
}

// --- Output ---

UINT SimulatedBackend::outGetNumDevs()
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<UINT>(m_state->outputs.size());
}

MMRESULT SimulatedBackend::outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps)
{
    std::lock_guard lock(m_state->mutex);
    const MMRESULT result = m_state->getCaps(m_state->outputs, deviceId, caps);
    if (result == MMSYSERR_NOERROR) {
        caps.wTechnology = 1;  // a MIDI port
        caps.wChannelMask = 0xFFFF;
    }
    return result;
}

MMRESULT SimulatedBackend::outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD)
{
    std::lock_guard lock(m_state->mutex);
    DWORD_PTR opened = 0;
    const MMRESULT result = m_state->open(m_state->outputs, m_state->openOutputs, deviceId, callback, instance, opened);
    if (result == MMSYSERR_NOERROR)
        m_state->post(m_state->openOutputs[opened], opened, MOM_OPEN);
    *handle = reinterpret_cast<HMIDIOUT>(opened);
    return result;
}

MMRESULT SimulatedBackend::outShortMsg(HMIDIOUT handle, DWORD message)
{
    std::lock_guard lock(m_state->mutex);
    State::OpenOutput* port = m_state->findOutput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    State::OutputSide& side = m_state->outputs[port->index];
    Transmission transmission;
    transmission.bytes = unpackShortMessage(message);
    transmission.arriving = transmission.bytes;
    transmission.bytesPerSecond = side.cable != nullptr ? side.cable->bytesPerSecond : instant;
    side.queue.push_back(std::move(transmission));
    m_state->touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::outPrepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->findOutput(handle) == nullptr ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::outLongMsg(HMIDIOUT handle, MIDIHDR* header)
{
    std::lock_guard lock(m_state->mutex);
    State::OpenOutput* port = m_state->findOutput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    State::OutputSide& side = m_state->outputs[port->index];
    Transmission transmission;
    transmission.bytes.assign(header->lpData, header->lpData + header->dwBufferLength);
    if (side.cable != nullptr) {
        transmission.arriving = spoil(transmission.bytes, side.cable->faults);
        transmission.bytesPerSecond = side.cable->bytesPerSecond;
    }
    transmission.header = header;
    markQueued(header);
    const bool instantAndFirst = transmission.bytesPerSecond == instant && side.queue.empty();
    side.queue.push_back(std::move(transmission));
    // Bytes that take no time have gone before the call returns, so the
    // first release attempt finds the header free however late the engine
    // thread runs; MOM_DONE still comes from the engine thread.
    if (instantAndFirst)
        m_state->moveBytes(Clock::now());
    m_state->touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::outUnprepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->findOutput(handle) == nullptr ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::outClose(HMIDIOUT handle)
{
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
            returnHeader(transmission.header);
            state.post(*port, key, MOM_DONE, reinterpret_cast<DWORD_PTR>(transmission.header));
        }
    }
    side.queue.clear();
    const std::uint64_t last = state.post(*port, key, MOM_CLOSE);
    side.open = 0;
    state.openOutputs.erase(key);
    state.touched();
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
        port.startTime = Clock::now();
        State* state = m_state.get();
        port.driver = std::make_unique<SimulatedInputPort>(
            [state, opened](UINT message, DWORD_PTR param1, DWORD_PTR time) {
                state->post(state->openInputs.at(opened), opened, message, param1, time);
            },
            [state] { state->touched(); });
        m_state->post(port, opened, MIM_OPEN);
    }
    *handle = reinterpret_cast<HMIDIIN>(opened);
    return result;
}

MMRESULT SimulatedBackend::inPrepareHeader(HMIDIIN handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->findInput(handle) == nullptr ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::inAddBuffer(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_state->mutex);
    State::OpenInput* port = m_state->findInput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    port->driver->buffers().addBuffer(header);
    m_state->touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::inStart(HMIDIIN handle)
{
    std::lock_guard lock(m_state->mutex);
    State::OpenInput* port = m_state->findInput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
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
    State::OpenInput* port = state.findInput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    // What the port still held is lost; every queued buffer comes back.
    state.inputs[port->index].lost += port->driver->reset();
    state.touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::inUnprepareHeader(HMIDIIN handle, MIDIHDR*)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->findInput(handle) == nullptr ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::inClose(HMIDIIN handle)
{
    std::unique_lock lock(m_state->mutex);
    State& state = *m_state;
    State::OpenInput* port = state.findInput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    const DWORD_PTR key = reinterpret_cast<DWORD_PTR>(handle);
    // Buffers still queued come back first; what the port held is lost.
    state.inputs[port->index].lost += port->driver->reset();
    const std::uint64_t last = state.post(*port, key, MIM_CLOSE);
    state.inputs[port->index].open = 0;
    state.openInputs.erase(key);
    state.touched();
    state.waitForCallbacks(lock, last);
    return MMSYSERR_NOERROR;
}

SimulatedBackend& install()
{
    static SimulatedBackend* const installed = [] {
        auto backend = std::make_unique<SimulatedBackend>();
        SimulatedBackend* raw = backend.get();
        if (!installBackend(std::move(backend)))
            misuse("another MIDI backend was chosen before the simulated one could be installed");
        return raw;
    }();
    return *installed;
}

SimulatedBackend& installLoopback(std::uint32_t bytesPerSecond)
{
    SimulatedBackend& backend = install();
    backend.configure(loopbackSetup(bytesPerSecond));
    return backend;
}

} // namespace portlayer::simulated
