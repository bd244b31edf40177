#pragma once

// A backend of in-process MIDI cables, for tests, benchmarks and the
// terminal companions' --backend simulated. Ports exist only as configured;
// a cable wires an output port to an input port, at the wire rate or
// instantly, and can spoil the long messages that pass it. Bytes can also be
// injected into an input port as if an instrument sent them, and every byte
// that leaves an output port is captured.
//
// It keeps the contracts of a real backend: callbacks come on the backend's
// own thread, never inside the caller's call; a queued input buffer's
// recorded count grows as a SysEx arrives; buffers come back on F7, when
// full, when a new F0 starts, when another status byte ends the message
// and on reset, as the same InputBufferQueue keeps them for ALSA; SysEx
// bytes that find no queued buffer wait for one (like a driver's FIFO)
// while short messages pass them; bytes outside a message (the tail of a
// SysEx whose F0 was lost or came before input started, a lone F7, data bytes
// without a status) are recorded like SysEx, as the ALSA sequencer's SysEx
// events are, so that the buffer's owner sees and counts them; short
// messages and real-time bytes go to MIM_DATA;
// midiOutUnprepareHeader answers MIDIERR_STILLPLAYING until the bytes have
// gone at the cable's rate (an instant cable takes them within
// midiOutLongMsg), and MOM_DONE follows the last byte.
// Bytes that reach an input port that is not open or not started are lost,
// as on a real port. Closing a port stops what it still had in hand (queued
// input buffers come back first) and returns once its last callback, the
// CLOSE report, has run.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/byte_rules.h"
#include "ports/layer/buffers/InputBufferQueue.h"
#include "ports/layer/port_layer.h"

namespace portlayer::simulated {

// Bytes per second on a MIDI cable.
using midi::kWireBytesPerSecond;
// A rate of 0 moves the bytes at once.
constexpr std::uint32_t kInstant = 0;

// Something a cable does to every long message (SysEx) that passes it.
// Positions count the message's bytes from 0 (F0 is byte 0). Short
// messages pass unharmed.
struct Fault {
    enum class Kind {
        DropByte,    // byte `position` never arrives
        AlterByte,   // byte `position` arrives as `value`
        CutAfter,    // only the first `position` bytes arrive
        SendTwice,   // the (spoilt) message arrives twice in a row
        InsertBytes, // `count` bytes `value` arrive before byte `position`
    };
    Kind kind = Kind::DropByte;
    std::size_t position = 0;
    std::uint8_t value = 0;
    std::size_t count = 1;

    static Fault dropByte(std::size_t position) { return {Kind::DropByte, position, 0, 1}; }
    static Fault alterByte(std::size_t position, std::uint8_t value) { return {Kind::AlterByte, position, value, 1}; }
    static Fault cutAfter(std::size_t bytes) { return {Kind::CutAfter, bytes, 0, 1}; }
    static Fault sendTwice() { return {Kind::SendTwice, 0, 0, 1}; }
    // Real-time bytes in the middle of a message: 0xFE Active Sensing, 0xF8 clock.
    static Fault insertBytes(std::size_t position, std::uint8_t value, std::size_t count = 1)
    {
        return {Kind::InsertBytes, position, value, count};
    }
};

// The count of removedAfter for a port that stays.
constexpr std::uint64_t kNeverRemoved = ~std::uint64_t{0};

struct PortSetup {
    std::string name;         // longer names are cut to 31 characters
    bool opens = true;        // false: open fails with MMSYSERR_ALLOCATED
    bool capsReadable = true; // false: the capability query fails
    // The port goes away (is unplugged) once this many bytes have passed it
    // while open: for an output, bytes of long messages that have left it;
    // for an input, bytes that have reached it. It then keeps the layer's
    // contract for a port that goes away: an output gives back the message
    // in flight (MOM_DONE, dwBytesRecorded the bytes that left) and every
    // queued one, an input every queued buffer (MIM_LONGDATA), then
    // MOM_CLOSE or MIM_CLOSE; every later call on the handle but unprepare
    // and close answers MMSYSERR_NODRIVER, and so does opening it again.
    std::uint64_t removedAfter = kNeverRemoved;
    std::string address{}; // as a system shows it ("20:0"), or none
    // What an open input tells about how it records (midiInGetNote), or none.
    std::string recordingNote{};
    // For an input: SysEx bytes kept while no record buffer is queued; the
    // rest is lost and reported (MIM_ERROR). 0: a driver without a FIFO.
    std::size_t fifoBytes = InputBufferQueue::kMaxHeldBytes;
};

struct Cable {
    unsigned output = 0;                                // output port index
    unsigned input = 0;                                 // input port index
    std::uint32_t bytesPerSecond = kWireBytesPerSecond; // or `kInstant`
    std::vector<Fault> faults;
    // 0: the bytes pass as they go. Else the far end stores each long
    // message and sends it back whole, at once, this long after its last
    // byte has left (as a USB interface or a loop through an instrument may).
    std::chrono::milliseconds replayAfter{0};
};

// Ports, numbered by their position. An output with no cable sends into
// nothing, instantly; at most one cable per output.
struct Setup {
    std::vector<PortSetup> outputs;
    std::vector<PortSetup> inputs;
    std::vector<Cable> cables;
};

// The companions' default: "Simulated MIDI Out" (output 0) wired to
// "Simulated MIDI In" (input 0) at `bytesPerSecond`.
Setup loopbackSetup(std::uint32_t bytesPerSecond = kWireBytesPerSecond);

class SimulatedBackend final : public Backend {
public:
    SimulatedBackend();
    ~SimulatedBackend() override;

    SimulatedBackend(const SimulatedBackend&) = delete;
    SimulatedBackend& operator=(const SimulatedBackend&) = delete;

    // Replaces ports, cables and faults, and forgets captures, injections
    // and bytes in flight. Ports still open are dropped without callbacks:
    // close them first.
    void configure(const Setup& setup);
    // No ports at all.
    void reset() { configure(Setup{}); }

    // Bytes arriving at input port `input` as if an instrument sent them,
    // at `bytesPerSecond` (or at once), after what was injected before.
    // Returns at once; the backend's thread delivers them.
    void inject(unsigned input, std::vector<std::uint8_t> bytes, std::uint32_t bytesPerSecond = kInstant);

    // Waits until nothing is in flight: every output message and injection
    // delivered, every input's bytes handed on (or held for want of a
    // queued buffer) and every callback run. False on timeout.
    bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // Bytes that have left output port `output` so far, in order: short
    // messages unpacked low byte first (1 to 3 bytes by their status),
    // long messages as handed over. Before any cable fault.
    std::vector<std::uint8_t> sentBytes(unsigned output) const;
    // The same, message by message, for the messages sent completely.
    std::vector<std::vector<std::uint8_t>> sentMessages(unsigned output) const;
    // SysEx bytes waiting at input port `input` for a queued buffer.
    std::size_t heldBytes(unsigned input) const;
    // Bytes lost at input port `input` because it was not open or not started.
    std::uint64_t lostBytes(unsigned input) const;

    // Backend
    UINT outGetNumDevs() override;
    MMRESULT outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps) override;
    MMRESULT outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD flags) override;
    MMRESULT outShortMsg(HMIDIOUT handle, DWORD message) override;
    // The rate of the output's cable; an output without one sends at once.
    std::uint32_t outBytesPerSecond(UINT deviceId) override;
    std::string outAddress(UINT deviceId) override;
    std::string inAddress(UINT deviceId) override;
    MMRESULT outPrepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outLongMsg(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outClose(HMIDIOUT handle) override;

    UINT inGetNumDevs() override;
    MMRESULT inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps) override;
    MMRESULT inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD flags) override;
    MMRESULT inPrepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inAddBuffer(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inStart(HMIDIIN handle) override;
    MMRESULT inReset(HMIDIIN handle) override;
    MMRESULT inUnprepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inClose(HMIDIIN handle) override;
    std::string inGetNote(HMIDIIN handle) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Installs a simulated backend as this process's active backend the first
// time, and returns it every time. Aborts when another backend was chosen
// before (install it before the first MIDI operation).
SimulatedBackend& install();

// install(), then configure(loopbackSetup(bytesPerSecond)).
SimulatedBackend& installLoopback(std::uint32_t bytesPerSecond = kWireBytesPerSecond);

} // namespace portlayer::simulated
