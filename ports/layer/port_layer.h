#pragma once

// The port layer: the MIDI operations that the transmitter and the receiver
// are written against, with the names, arguments, message codes, header
// fields and contracts of the classic multimedia MIDI services. These are our
// own declarations; every call is dispatched to the one backend that is active
// in this process (the system's, the simulated cables of the tests, or none).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "midi/byte_rules.h"

namespace portlayer {

using MMRESULT = std::uint32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;

// Results.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;

// Callback message codes.
constexpr UINT MIM_OPEN = 0x3C1;
constexpr UINT MIM_CLOSE = 0x3C2;
constexpr UINT MIM_DATA = 0x3C3;
constexpr UINT MIM_LONGDATA = 0x3C4;
constexpr UINT MIM_ERROR = 0x3C5;
constexpr UINT MIM_LONGERROR = 0x3C6;
constexpr UINT MOM_OPEN = 0x3C7;
constexpr UINT MOM_CLOSE = 0x3C8;
constexpr UINT MOM_DONE = 0x3C9;
constexpr UINT MIM_MOREDATA = 0x3CC;

// Open flags.
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD MIDI_IO_STATUS = 0x00000020;

// Header flags.
constexpr DWORD MHDR_DONE = 0x00000001;
constexpr DWORD MHDR_PREPARED = 0x00000002;
constexpr DWORD MHDR_INQUEUE = 0x00000004;

// Room for the longest error text, its terminating zero included.
constexpr UINT MAXERRORLENGTH = 256;

// The size the callers pass with every header; the layer checks it.
constexpr UINT MIDIHDR_SIZE = 64;

// A long-message header. The caller sets lpData, dwBufferLength and dwFlags
// (0 before each prepare); the backend writes dwBytesRecorded while a SysEx
// arrives and the flags. Both may be read from another thread while the
// backend writes them, so they are atomic.
struct MIDIHDR {
    std::uint8_t* lpData = nullptr;
    DWORD dwBufferLength = 0;
    std::atomic<DWORD> dwBytesRecorded{0};
    DWORD_PTR dwUser = 0;
    std::atomic<DWORD> dwFlags{0};
};

// Capability records. The product name holds at most 31 characters, as the
// classic field does, here in UTF-8 (up to 4 bytes each), and a terminating
// zero: a name cut at 31 bytes would keep about 10 characters of a Japanese
// name, and two ports that differ after that would list alike.
constexpr std::size_t kPortNameCharacters = 31;
constexpr std::size_t kPortNameBytes = kPortNameCharacters * 4 + 1;

struct MIDIOUTCAPSA {
    std::uint16_t wMid = 0;
    std::uint16_t wPid = 0;
    std::uint32_t vDriverVersion = 0;
    char szPname[kPortNameBytes] = {};
    std::uint16_t wTechnology = 0;
    std::uint16_t wVoices = 0;
    std::uint16_t wNotes = 0;
    std::uint16_t wChannelMask = 0;
    std::uint32_t dwSupport = 0;
};

struct MIDIINCAPSA {
    std::uint16_t wMid = 0;
    std::uint16_t wPid = 0;
    std::uint32_t vDriverVersion = 0;
    char szPname[kPortNameBytes] = {};
    std::uint32_t dwSupport = 0;
};

// Opaque port handles; a null handle stands for a port that did not open.
struct MidiOutPort;
struct MidiInPort;
using HMIDIOUT = MidiOutPort*;
using HMIDIIN = MidiInPort*;

// Callback entry points: (handle, message code, instance value, param1, param2).
// For MIM_LONGDATA, MIM_LONGERROR and MOM_DONE param1 is the MIDIHDR*.
using MidiOutProc = void (*)(HMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
using MidiInProc = void (*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// --- Output ---
UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsA(UINT_PTR deviceId, MIDIOUTCAPSA* caps, UINT capsSize);
MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiOutClose(HMIDIOUT handle);
// The text that says what `error` means, cut to fit `textSize` and always
// zero-terminated; MMSYSERR_BADERRNUM for a number with no text.
MMRESULT midiOutGetErrorText(MMRESULT error, char* text, UINT textSize);
// Not one of the classic calls: the bytes a second that output port
// `deviceId` takes, for estimates of how long a send lasts; 0 when the port
// takes bytes as fast as they come. A real port runs at the MIDI wire rate.
std::uint32_t midiOutBytesPerSecond(UINT deviceId);
// Not classic calls either: the port's address in the system's own terms,
// as its tools show and take it ("20:0", an ALSA client and port); empty
// where the system has none.
std::string midiOutGetAddress(UINT deviceId);
std::string midiInGetAddress(UINT deviceId);

// --- Input ---
UINT midiInGetNumDevs();
MMRESULT midiInGetDevCapsA(UINT_PTR deviceId, MIDIINCAPSA* caps, UINT capsSize);
MMRESULT midiInOpen(HMIDIIN* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiInStart(HMIDIIN handle);
MMRESULT midiInReset(HMIDIIN handle);
MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiInClose(HMIDIIN handle);
MMRESULT midiInGetErrorText(MMRESULT error, char* text, UINT textSize);

// The layer's own text for one of the results above, cut to fit and
// zero-terminated; MMSYSERR_BADERRNUM (and an empty text) for any other.
MMRESULT copyErrorText(MMRESULT error, char* text, UINT textSize);

// What the user should know about how an open input port records, in one
// sentence; empty when there is nothing to say. (The ALSA backend records a
// hardware port from its raw MIDI device; when another program holds that,
// it says so here, for the input then goes through the sequencer.)
std::string midiInGetNote(HMIDIIN handle);

// A backend carries out the operations above for one kind of MIDI system.
// The layer checks null handles and the header contract before it calls
// here (see checkHeader in port_layer.cpp), and keeps the prepared flag:
// a backend's prepare and release look only at the handle, and at what
// its own system needs; its LongMsg and AddBuffer mark the header queued
// (MHDR_INQUEUE), and done (MHDR_DONE, not queued) when it comes back.
// Contracts every backend keeps:
// - callbacks run on a thread of the backend, never inside the caller's call;
// - a queued input buffer's dwBytesRecorded grows while a SysEx arrives;
//   the buffer comes back (MIM_LONGDATA) on F7, when full, and on reset;
// - midiInReset returns every queued buffer within the 600 ms that follow;
// - midiOutUnprepareHeader answers MIDIERR_STILLPLAYING until the bytes
//   have really gone; MOM_DONE comes once they have.
// - a status byte other than a real-time byte (F8-FF) ends a SysEx on the
//   wire: the input buffer comes back (MIM_LONGDATA) at that point, without
//   F7, as a driver hands it back.
// - a port that goes away (unplugged, its client ended) while it is open:
//   an output port gives back the header in flight (MOM_DONE) with
//   dwBytesRecorded set to the bytes known to have left (0 where the system
//   cannot tell), then sends MOM_CLOSE; an input port gives back every
//   queued buffer (MIM_LONGDATA) and sends MIM_CLOSE. From then on every
//   call on the handle but unprepare and close answers MMSYSERR_NODRIVER.
//   Besides that, MOM_CLOSE and MIM_CLOSE come only from the owner's own
//   close, so one that arrives before the owner closed means the port left.
// - a header that came back whole from output has dwBytesRecorded equal to
//   dwBufferLength.
class Backend {
public:
    virtual ~Backend() = default;

    virtual UINT outGetNumDevs() = 0;
    virtual MMRESULT outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps) = 0;
    virtual MMRESULT outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance,
                             DWORD flags) = 0;
    virtual MMRESULT outShortMsg(HMIDIOUT handle, DWORD message) = 0;
    virtual MMRESULT outPrepareHeader(HMIDIOUT handle, MIDIHDR* header) = 0;
    virtual MMRESULT outLongMsg(HMIDIOUT handle, MIDIHDR* header) = 0;
    virtual MMRESULT outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) = 0;
    virtual MMRESULT outClose(HMIDIOUT handle) = 0;
    virtual std::uint32_t outBytesPerSecond(UINT) { return midi::kWireBytesPerSecond; }
    virtual std::string outAddress(UINT) { return {}; }
    virtual std::string inAddress(UINT) { return {}; }

    virtual UINT inGetNumDevs() = 0;
    virtual MMRESULT inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps) = 0;
    virtual MMRESULT inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD flags) = 0;
    virtual MMRESULT inPrepareHeader(HMIDIIN handle, MIDIHDR* header) = 0;
    virtual MMRESULT inAddBuffer(HMIDIIN handle, MIDIHDR* header) = 0;
    virtual MMRESULT inStart(HMIDIIN handle) = 0;
    virtual MMRESULT inReset(HMIDIIN handle) = 0;
    virtual MMRESULT inUnprepareHeader(HMIDIIN handle, MIDIHDR* header) = 0;
    virtual MMRESULT inClose(HMIDIIN handle) = 0;
    virtual std::string inGetNote(HMIDIIN) { return {}; }

    // What an error of this backend's calls means, for the user (UTF-8),
    // as midiOutGetErrorText and midiInGetErrorText give it: the layer's own
    // texts (copyErrorText) unless the system has texts of its own. The
    // layer has checked `text` and `textSize` (at least 1).
    virtual MMRESULT outGetErrorText(MMRESULT error, char* text, UINT textSize)
    {
        return copyErrorText(error, text, textSize);
    }
    virtual MMRESULT inGetErrorText(MMRESULT error, char* text, UINT textSize)
    {
        return copyErrorText(error, text, textSize);
    }
};

// The backend is chosen once per process, at the first operation: the one
// installed by installBackend if any, else a backend with no ports.
Backend& activeBackend();

// Makes `backend` the active one. Call it before the first MIDI operation:
// the programs install the system's backend at start-up (system_backend.h),
// or a simulated one for --backend simulated; tests install what they need.
// Returns false, and keeps the current one, for a null backend or once a
// backend has been chosen.
bool installBackend(std::unique_ptr<Backend> backend);
// True once a backend has been installed or chosen.
bool backendChosen();

} // namespace portlayer
