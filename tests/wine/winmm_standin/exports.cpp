// The winmm functions that the programs call, over the stand-in's devices.

#include "InputDevice.h"
#include "OutputDevice.h"

#include <cwchar>

using standin::Client;
using standin::Driver;

namespace {

// Output and input calls alike reach the driver through here, so ids and handles on both sides are
// judged against the same state.
Driver& driver()
{
    return Driver::instance();
}

// clang-format off
constexpr struct { MMRESULT result; const wchar_t* text; } kErrorTexts[] = {
    {MMSYSERR_NOERROR, L"The command was carried out."},
    {MMSYSERR_ERROR, L"An unknown error occurred in the stand-in driver."},
    {MMSYSERR_BADDEVICEID, L"The device number is out of range."},
    {MMSYSERR_ALLOCATED, L"The device is already in use by another program."},
    {MMSYSERR_INVALHANDLE, L"The handle is not one of an open device."},
    {MMSYSERR_NODRIVER, L"The device has been removed."},
    {MMSYSERR_NOMEM, L"Out of memory."},
    {MMSYSERR_INVALFLAG, L"An invalid flag was given."},
    {MMSYSERR_INVALPARAM, L"An invalid parameter was given."},
    {MIDIERR_UNPREPARED, L"The header has not been prepared."},
    {MIDIERR_STILLPLAYING, L"Buffers are still queued on the device."},
};
// clang-format on

constexpr const wchar_t* kLongName =
    L"試験用ケーブル二番・とても長い名前のポートですがここで切れますここから先は見えない";

// size counts characters, terminator included. wcsncpy adds no terminator when it cuts a text, so
// the last place is set by hand: with size 4, "The command..." gives "The" and a zero. A shorter
// text is padded with zeros up to size - 1, so the buffer must really hold size characters. A code
// outside the table gives MMSYSERR_BADERRNUM and leaves text untouched.
MMRESULT errorText(MMRESULT result, LPWSTR text, UINT size)
{
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    for (const auto& entry : kErrorTexts)
        if (entry.result == result) {
            std::wcsncpy(text, entry.text, size - 1);
            text[size - 1] = L'\0';
            return MMSYSERR_NOERROR;
        }
    return MMSYSERR_BADERRNUM;
}

// One name for both ends of a cable, as Midi Through has. The second
// cable's name, in characters outside Latin-1, takes the whole field (31
// characters, more than 31 bytes in UTF-8), as winmm cuts a longer one.
void portName(unsigned id, WCHAR (&name)[MAXPNAMELEN])
{
    if (id == 1)
        std::wcsncpy(name, kLongName, MAXPNAMELEN - 1);
    else
        std::swprintf(name, MAXPNAMELEN, L"Stand-in Cable %u", id + 1);
}

// A size above sizeof(MIDIHDR) passes; a smaller one, or a null header, does not. Success is
// MMSYSERR_NOERROR, which is 0, so callers can test the result as a condition and enter the branch
// on failure alone.
MMRESULT checkHeader(LPMIDIHDR header, UINT size)
{
    return header && size >= sizeof(MIDIHDR) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

// Serves both directions, since MIDIOUTCAPSW and MIDIINCAPSW each have a szPname of MAXPNAMELEN.
// The device is looked up before the buffer is checked, so a bad id is reported even when caps is
// null.
template <typename Caps>
MMRESULT capsOf(UINT_PTR idOrHandle, Caps* caps, UINT size)
{
    const int id = driver().deviceOf(idOrHandle);
    if (id < 0)
        return MMSYSERR_BADDEVICEID;
    if (driver().removed(static_cast<unsigned>(id)))
        return MMSYSERR_NODRIVER;
    if (!caps || size < sizeof(Caps))
        return MMSYSERR_INVALPARAM;
    *caps = Caps{};
    // Relies on the clearing just before: for id 1 the name fills places 0 to 30, and the zero in
    // place 31 ends it.
    portName(static_cast<unsigned>(id), caps->szPname);
    return MMSYSERR_NOERROR;
}

} // namespace

extern "C" {

// --- output ---

UINT WINAPI midiOutGetNumDevs()
{
    // A cable has one end of each kind, output N leading to input N, so midiInGetNumDevs gives
    // this same number.
    return driver().ports();
}

MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT size)
{
    const MMRESULT result = capsOf(id, caps, size);
    // Written on success only, because after a failure caps may be null or too small. The clearing
    // in capsOf would also wipe a value set earlier.
    if (result == MMSYSERR_NOERROR)
        caps->wTechnology = MOD_MIDIPORT;
    return result;
}

MMRESULT WINAPI midiOutGetErrorTextW(MMRESULT result, LPWSTR text, UINT size)
{
    return errorText(result, text, size);
}

MMRESULT WINAPI midiOutOpen(LPHMIDIOUT handle, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!handle)
        return MMSYSERR_INVALPARAM;
    // The mask leaves other flag bits out of the test. Window, thread and event callbacks are
    // refused, since a Client carries just a callback and its instance value.
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION && (flags & CALLBACK_TYPEMASK) != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    return driver().openOutput(handle, id, Client{callback, instance});
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT handle, DWORD message)
{
    auto* device = driver().output(handle);
    return device ? device->shortMsg(message) : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
    if (!driver().output(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT result = checkHeader(header, size))
        return result;
    // Sets the one bit and keeps the others, so preparing a header twice changes nothing more.
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
    if (!driver().output(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT result = checkHeader(header, size))
        return result;
    // A queued header keeps its prepared mark and the caller gets MIDIERR_STILLPLAYING, so its
    // memory must stay valid for now. Unpreparing a header that was not prepared succeeds.
    if (header->dwFlags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutLongMsg(HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
    auto* device = driver().output(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT result = checkHeader(header, size))
        return result;
    // MHDR_PREPARED is not tested in this function; the device receives the header as the caller
    // left it, and its result goes back unchanged.
    return device->longMsg(header);
}

MMRESULT WINAPI midiOutReset(HMIDIOUT handle)
{
    auto* device = driver().output(handle);
    return device ? device->reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI midiOutClose(HMIDIOUT handle)
{
    auto* device = driver().output(handle);
    return device ? device->close() : MMSYSERR_INVALHANDLE;
}

// --- input ---

UINT WINAPI midiInGetNumDevs()
{
    return driver().ports();
}

MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR id, LPMIDIINCAPSW caps, UINT size)
{
    // Input capabilities have no technology field, so capsOf fills in all that is reported.
    return capsOf(id, caps, size);
}

MMRESULT WINAPI midiInGetErrorTextW(MMRESULT result, LPWSTR text, UINT size)
{
    return errorText(result, text, size);
}

MMRESULT WINAPI midiInOpen(LPHMIDIIN handle, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!handle)
        return MMSYSERR_INVALPARAM;
    // The same two callback kinds as midiOutOpen accepts.
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION && (flags & CALLBACK_TYPEMASK) != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    return driver().openInput(handle, id, Client{callback, instance});
}

MMRESULT WINAPI midiInPrepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size)
{
    if (!driver().input(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT result = checkHeader(header, size))
        return result;
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInUnprepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size)
{
    if (!driver().input(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT result = checkHeader(header, size))
        return result;
    // As on the output side, a buffer still queued must not be given up: the flags stay as they
    // are until MHDR_INQUEUE is gone.
    if (header->dwFlags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInAddBuffer(HMIDIIN handle, LPMIDIHDR header, UINT size)
{
    // The handle is checked before the header, so a bad handle with a null header gives
    // MMSYSERR_INVALHANDLE.
    auto* device = driver().input(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT result = checkHeader(header, size))
        return result;
    return device->addBuffer(header);
}

MMRESULT WINAPI midiInStart(HMIDIIN handle)
{
    auto* device = driver().input(handle);
    return device ? device->start() : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI midiInStop(HMIDIIN handle)
{
    auto* device = driver().input(handle);
    return device ? device->stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI midiInReset(HMIDIIN handle)
{
    auto* device = driver().input(handle);
    return device ? device->reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI midiInClose(HMIDIIN handle)
{
    auto* device = driver().input(handle);
    return device ? device->close() : MMSYSERR_INVALHANDLE;
}

} // extern "C"
