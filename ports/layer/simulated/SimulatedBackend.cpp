/*
 * Moves MIDI bytes from output queues over configured cables to input ports, and reports progress
 * through posted callbacks. Calls such as outShortMsg, outLongMsg and inject queue a Transmission
 * under the state's mutex. The engine thread in run() repeats step(), which lets advance() release
 * the bytes that are due, and then runs the callbacks posted meanwhile. Configuration must come
 * first, since ports exist only after configure(). Two condition variables tie it together: wake
 * rouses the engine, settled tells waiting callers that callbacks ran or nothing is left to do.
 */
#include "ports/layer/simulated/SimulatedBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "midi/byte_rules.h"
#include "ports/layer/simulated/SimulatedState.h"

namespace portlayer::simulated {
namespace {

// Ends the process for mistakes in the set-up itself. Refusals that a real port could give come
// back as MMRESULT codes instead.
[[noreturn]] void misuse(const char* what)
{
    std::fprintf(stderr, "simulated MIDI backend: %s\n", what);
    std::abort();
}

// What a cable makes of a long message.
std::vector<std::uint8_t> spoil(const std::vector<std::uint8_t>& message, const std::vector<Fault>& faults)
{
    if (faults.empty())
        return message;
    std::vector<std::uint8_t> result;
    result.reserve(message.size());
    // Positions refer to the message as sent, so one fault never shifts another. F0 01 02 F7 with
    // byte 1 dropped and one FE inserted at 2 arrives as F0 FE 02 F7. Inserted bytes go into the
    // result at once, hence ahead of the byte they name, and they arrive even if that byte is
    // dropped.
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
        // The copy reads from the vector it appends to. Without room for both halves, a
        // reallocation would invalidate the iterator being read.
        result.reserve(once * 2);
        std::copy_n(result.begin(), once, std::back_inserter(result));
    }
    return result;
}

// The bytes of a packed short message, low byte first, as many as its
// status byte calls for.
std::vector<std::uint8_t> unpackShortMessage(DWORD message)
{
    // The status byte sits in the lowest eight bits, and each further byte is eight bits higher:
    // 0x00643C90 is a note-on and gives 90 3C 64.
    const std::size_t length = midi::lengthTakingUnknownAsOne(static_cast<std::uint8_t>(message & 0xFF));
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<std::uint8_t>(message >> (8 * i)));
    return bytes;
}

// Moves the bytes of `transmission` that are due by `now`; true when
// it is complete.
// No more than `limit` bytes of it go (a port that goes away).
template <typename Sink>
bool advance(Transmission& transmission, Clock::time_point now, Sink&& sink, std::uint64_t limit = kNeverRemoved)
{
    if (now < transmission.notBefore)
        return false;
    // The clock starts when the transmission is first allowed to move, not when it was queued, so
    // time spent behind other messages doesn't count towards its bytes.
    if (!transmission.started) {
        transmission.started = true;
        transmission.start = now;
    }
    const std::size_t total = transmission.bytes.size();
    std::size_t due = total;
    if (transmission.bytesPerSecond != kInstant) {
        const double seconds = std::chrono::duration<double>(now - transmission.start).count();
        // Counted from the start each time, so rounding down doesn't add up over many steps. At
        // 1000 bytes per second, 2.5 ms after the start makes 2 bytes due.
        due = std::min(total, static_cast<std::size_t>(seconds * transmission.bytesPerSecond));
    }
    due = static_cast<std::size_t>(std::min<std::uint64_t>(due, limit));
    // Nothing new to move yet. The second condition lets a transmission whose due count equals its
    // total through, so an empty one also completes.
    if (due <= transmission.sent && due < total)
        return false;
    // The far end sees the spoilt bytes in step with the sent ones.
    const std::size_t arriving = transmission.arriving.size();
    // Spoilt data may be longer or shorter than what was sent, so it passes in proportion: with 10
    // bytes sent and 20 arriving, 4 sent means 8 passed. The last step takes all that remains,
    // which leaves no rounding remainder and avoids dividing by a total of zero.
    const std::size_t passedDue = due == total ? arriving : due * arriving / total;
    sink(transmission.sent, due, transmission.passed, passedDue);
    transmission.sent = due;
    transmission.passed = passedDue;
    return due == total;
}

} // namespace

// True means bytes are still waiting for their time, so the engine must look again soon.
bool SimulatedBackend::State::step(Clock::time_point now)
{
    const bool paced = moveBytes(now);
    // Held bytes move into buffers queued since.
    for (auto& [handle, port] : openInputs)
        port.driver->buffers().service();
    return paced;
}

void SimulatedBackend::State::run()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        const bool paced = step(Clock::now());
        // After callbacks have run, the loop steps again before it may call itself idle, because a
        // callback can have queued more work.
        if (callbacks.runPosted(lock)) {
            settled.notify_all();
            continue;
        }
        if (callbacks.passUncalled())
            settled.notify_all();
        // Bytes on a timed cable are polled every millisecond. Otherwise the thread sleeps until
        // idle is cleared or the backend stops.
        if (paced) {
            wake.wait_for(lock, std::chrono::milliseconds(1));
        } else {
            idle = true;
            settled.notify_all();
            wake.wait(lock, [this] { return stopping || !idle; });
        }
    }
}

void SimulatedBackend::State::waitForCallbacks(std::unique_lock<std::mutex>& lock, std::uint64_t upTo)
{
    // A callback runs on the engine thread. Waiting there for callbacks to run would block the
    // only thread that can run them.
    if (std::this_thread::get_id() == engine.get_id())
        return;
    settled.wait(lock, [&] { return stopping || callbacks.hasRun(upTo); });
}

// Runs with the mutex held, from the engine and directly from outLongMsg. Outputs go first, so a
// replay they queue is already seen by the input loop of the same pass.
bool SimulatedBackend::State::moveBytes(Clock::time_point now)
{
    bool paced = false;
    for (OutputSide& side : outputs) {
        while (!side.queue.empty()) {
            Transmission& head = side.queue.front();
            const bool isLong = head.header != nullptr;
            const bool stored = isLong && side.cable != nullptr && side.cable->replayAfter.count() > 0;
            // The furthest position this message may reach before the port goes away. With
            // removedAfter 10, 7 long bytes sent in all and 3 of them from this message, the limit
            // is 3 + 3 = 6. The inner min keeps the unsigned subtraction from wrapping; short
            // messages have no limit.
            const std::uint64_t limit =
                isLong && side.setup.removedAfter != kNeverRemoved
                    ? head.sent + (side.setup.removedAfter - std::min(side.setup.removedAfter, side.longBytesSent))
                    : kNeverRemoved;
            const bool done = advance(
                head, now,
                [&](std::size_t from, std::size_t to, std::size_t passedFrom, std::size_t passedTo) {
                    side.sentBytes.insert(side.sentBytes.end(), head.bytes.begin() + from, head.bytes.begin() + to);
                    if (isLong)
                        side.longBytesSent += to - from;
                    if (side.cable != nullptr && !stored)
                        deliverToInput(side.cable->input, head.arriving.data() + passedFrom, passedTo - passedFrom);
                },
                limit);
            // The port goes away in mid-message. The count of bytes that left is stored first,
            // because removeOutput clears the queue and head no longer exists afterwards.
            if (!done && isLong && head.sent >= limit) {
                head.header->dwBytesRecorded = static_cast<DWORD>(head.sent);
                removeOutput(side);
                break;
            }
            if (!done) {
                paced = true;
                break;
            }
            if (stored)
                replay(side.cable->input, head.arriving, now + side.cable->replayAfter);
            side.sentMessages.push_back(std::move(head.bytes));
            // Only long messages carry a header to give back, so a short one ends without a
            // report. The callback is merely posted here and runs later from run().
            if (head.header != nullptr) {
                head.header->dwBytesRecorded = head.header->dwBufferLength;
                returnHeader(head.header);
                if (OpenOutput* port = findOutput(reinterpret_cast<HMIDIOUT>(side.open)))
                    post(*port, side.open, MOM_DONE, reinterpret_cast<DWORD_PTR>(head.header));
            }
            side.queue.pop_front();
            // Catches a message whose last byte exactly reached the removal count: it completed
            // normally above, with its full length recorded, and the port goes away after it.
            if (side.longBytesSent >= side.setup.removedAfter) {
                removeOutput(side);
                break;
            }
        }
    }
    for (std::size_t input = 0; input < inputs.size(); ++input) {
        InputSide& side = inputs[input];
        while (!side.injections.empty()) {
            Transmission& head = side.injections.front();
            const bool done = advance(head, now, [&](std::size_t, std::size_t, std::size_t from, std::size_t to) {
                deliverToInput(static_cast<unsigned>(input), head.arriving.data() + from, to - from);
            });
            // A transmission that isn't finished, or whose notBefore lies ahead, holds back those
            // behind it, which keeps arrivals in order.
            if (!done) {
                paced = true;
                break;
            }
            side.injections.pop_front();
        }
    }
    return paced;
}

void SimulatedBackend::State::deliverToInput(unsigned input, const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return;
    InputSide& side = inputs[input];
    OpenInput* port = findInput(reinterpret_cast<HMIDIIN>(side.open));
    if (port == nullptr || side.removed) {
        side.lost += count;
        return;
    }
    // Only the bytes before the removal point are taken. With removedAfter 100, 90 already arrived
    // and 25 coming in, 10 are received and 15 are lost.
    const std::uint64_t left = side.setup.removedAfter - std::min(side.setup.removedAfter, side.bytesArrived);
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
    side.bytesArrived += taken;
    side.lost += port->driver->receive(bytes, taken);
    // Removal comes after receive(), so the bytes that still made it reach the driver before it is
    // reset.
    if (side.bytesArrived >= side.setup.removedAfter) {
        side.lost += count - taken;
        removeInput(side);
    }
}

// The burst joins the input's injections, behind those already waiting, and advance() holds it
// until `at`.
void SimulatedBackend::State::replay(unsigned input, const std::vector<std::uint8_t>& bytes, Clock::time_point at)
{
    Transmission burst;
    burst.bytes = bytes;
    burst.arriving = bytes;
    burst.notBefore = at;
    inputs[input].injections.push_back(std::move(burst));
}

// Expects the port to be open. Every queued header is returned and reported before MOM_CLOSE is
// posted, so the close report comes last. Headers that hadn't started keep the count of 0 set by
// outLongMsg. References into the queue are invalid after this.
void SimulatedBackend::State::removeOutput(OutputSide& side)
{
    OpenOutput* port = findOutput(reinterpret_cast<HMIDIOUT>(side.open));
    side.removed = true;
    for (Transmission& transmission : side.queue) {
        if (transmission.header != nullptr) {
            returnHeader(transmission.header);
            post(*port, side.open, MOM_DONE, reinterpret_cast<DWORD_PTR>(transmission.header));
        }
    }
    side.queue.clear();
    port->goneReport = post(*port, side.open, MOM_CLOSE);
}

// Expects the port to be open. The driver is reset before MIM_CLOSE is posted, and the bytes it
// gives up count as lost.
void SimulatedBackend::State::removeInput(InputSide& side)
{
    OpenInput* port = findInput(reinterpret_cast<HMIDIIN>(side.open));
    side.removed = true;
    side.lost += port->driver->reset();
    port->goneReport = post(*port, side.open, MIM_CLOSE);
}

// MMSYSERR_NOERROR also promises that findOutput will find the handle, as long as the caller keeps
// the lock. The send calls rely on this and use its result unchecked.
MMRESULT SimulatedBackend::State::usable(HMIDIOUT handle)
{
    const OpenOutput* port = findOutput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    return outputs[port->index].removed ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::State::usable(HMIDIIN handle)
{
    const OpenInput* port = findInput(handle);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    return inputs[port->index].removed ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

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
    // Started in the body, when the state is fully built. The thread holds a pointer to the state
    // only, not to this object.
    m_state->engine = std::thread([state = m_state.get()] { state->run(); });
}

SimulatedBackend::~SimulatedBackend()
{
    {
        // The flag is set under the lock so the engine can't miss it between testing its condition
        // and falling asleep. The lock is released before join(), since the engine needs it to
        // leave its wait.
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
        // An output side keeps a single cable pointer, so a second cable would silently replace
        // the first.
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
    // The pointers must refer to the cables in the state's own copy, because the caller's setup
    // may be gone once this call returns.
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
    // Copied before `bytes` is moved from on the next line. Injected bytes arrive unspoilt, so
    // both lists are equal.
    injection.arriving = bytes;
    injection.bytes = std::move(bytes);
    injection.bytesPerSecond = bytesPerSecond;
    m_state->inputs[input].injections.push_back(std::move(injection));
    m_state->touched();
}

bool SimulatedBackend::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    // The condition is tested before sleeping, so an engine that is already idle gives true at
    // once.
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
    // A closed port has no driver and so holds nothing.
    return port != nullptr ? port->driver->buffers().heldBytes() : 0;
}

std::uint64_t SimulatedBackend::lostBytes(unsigned input) const
{
    std::lock_guard lock(m_state->mutex);
    return input < m_state->inputs.size() ? m_state->inputs[input].lost : 0;
}

// --- Output: what goes onto the cables ---

MMRESULT SimulatedBackend::outShortMsg(HMIDIOUT handle, DWORD message)
{
    std::lock_guard lock(m_state->mutex);
    if (const MMRESULT refusal = m_state->usable(handle); refusal != MMSYSERR_NOERROR)
        return refusal;
    State::OutputSide& side = m_state->outputs[m_state->findOutput(handle)->index];
    Transmission transmission;
    transmission.bytes = unpackShortMessage(message);
    // Cable faults apply to long messages only, so what arrives equals what is sent.
    transmission.arriving = transmission.bytes;
    transmission.bytesPerSecond = side.cable != nullptr ? side.cable->bytesPerSecond : kInstant;
    side.queue.push_back(std::move(transmission));
    m_state->touched();
    return MMSYSERR_NOERROR;
}

MMRESULT SimulatedBackend::outLongMsg(HMIDIOUT handle, MIDIHDR* header)
{
    std::lock_guard lock(m_state->mutex);
    if (const MMRESULT refusal = m_state->usable(handle); refusal != MMSYSERR_NOERROR)
        return refusal;
    State::OutputSide& side = m_state->outputs[m_state->findOutput(handle)->index];
    Transmission transmission;
    transmission.bytes.assign(header->lpData, header->lpData + header->dwBufferLength);
    // If the port goes away before this message starts, its owner reads 0 bytes sent.
    header->dwBytesRecorded = 0;
    if (side.cable != nullptr) {
        transmission.arriving = spoil(transmission.bytes, side.cable->faults);
        transmission.bytesPerSecond = side.cable->bytesPerSecond;
    }
    transmission.header = header;
    markQueued(header);
    // Tested before the push, while the queue shows only earlier messages. If there are some, this
    // one must wait its turn.
    const bool instantAndFirst = transmission.bytesPerSecond == kInstant && side.queue.empty();
    side.queue.push_back(std::move(transmission));
    // Bytes that take no time have gone before the call returns, so the
    // first release attempt finds the header free however late the engine
    // thread runs; MOM_DONE still comes from the engine thread.
    if (instantAndFirst)
        m_state->moveBytes(Clock::now());
    m_state->touched();
    return MMSYSERR_NOERROR;
}

SimulatedBackend& install()
{
    // The static initialiser runs once, even with several threads calling. The raw pointer is
    // taken before ownership moves to installBackend.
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
    // Runs on each call, so a repeated call also drops earlier captures and open ports.
    backend.configure(loopbackSetup(bytesPerSecond));
    return backend;
}

} // namespace portlayer::simulated
