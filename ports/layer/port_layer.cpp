/*
 * Carries each MIDI call from its free function to the one backend of the process, refusing bad
 * arguments on the way. Calls on a handle that answer with a result go through onPort, or through
 * withHeader when they bring a header; opens go through openPort. The backend is held in globals
 * that are set once, by installBackend or else by the first call of activeBackend, and are not
 * replaced afterwards. An install therefore has to come before the first operation.
 */
#include "ports/layer/port_layer.h"

#include <mutex>
#include <type_traits>

namespace portlayer {
namespace {

// The machine without MIDI: no ports, nothing opens.
class NoPortsBackend final : public Backend {
public:
    UINT outGetNumDevs() override { return 0; }
    MMRESULT outGetDevCaps(UINT, MIDIOUTCAPSA&) override { return MMSYSERR_BADDEVICEID; }
    MMRESULT outOpen(HMIDIOUT* handle, UINT, MidiOutProc, DWORD_PTR, DWORD) override
    {
        *handle = nullptr;
        return MMSYSERR_BADDEVICEID;
    }
    // outOpen gives out null handles only, and onPort and withHeader stop those, so a handle that
    // gets as far as this backend was not opened by it.
    MMRESULT outShortMsg(HMIDIOUT, DWORD) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT outPrepareHeader(HMIDIOUT, MIDIHDR*) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT outLongMsg(HMIDIOUT, MIDIHDR*) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT outUnprepareHeader(HMIDIOUT, MIDIHDR*) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT outClose(HMIDIOUT) override { return MMSYSERR_INVALHANDLE; }

    UINT inGetNumDevs() override { return 0; }
    MMRESULT inGetDevCaps(UINT, MIDIINCAPSA&) override { return MMSYSERR_BADDEVICEID; }
    MMRESULT inOpen(HMIDIIN* handle, UINT, MidiInProc, DWORD_PTR, DWORD) override
    {
        *handle = nullptr;
        return MMSYSERR_BADDEVICEID;
    }
    MMRESULT inPrepareHeader(HMIDIIN, MIDIHDR*) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT inAddBuffer(HMIDIIN, MIDIHDR*) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT inStart(HMIDIIN) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT inReset(HMIDIIN) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT inUnprepareHeader(HMIDIIN, MIDIHDR*) override { return MMSYSERR_INVALHANDLE; }
    MMRESULT inClose(HMIDIIN) override { return MMSYSERR_INVALHANDLE; }
};

// The active backend: chosen once, under the lock, then only read.
std::mutex g_choiceMutex;
std::unique_ptr<Backend> g_backend;
// Points at the object that g_backend owns. Readers load it without the lock; the functions here
// touch g_backend itself only under the lock.
std::atomic<Backend*> g_active{nullptr};

// A port that did not open has a null handle: its calls fail here.
template <typename Handle, typename Call>
MMRESULT onPort(Handle handle, Call&& call)
{
    // Answered before activeBackend is asked, so a call on a null handle does not settle the
    // choice of backend, and installBackend can still succeed after it.
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    return call(activeBackend());
}

// The header contract, the same whatever the backend: checked here, before
// the backend sees the header, and the flags of preparing kept here.
// - Every call comes with the header's size, MIDIHDR_SIZE.
// - The data pointer may be null only when the buffer is empty.
// - Prepare marks the header prepared; release answers MIDIERR_STILLPLAYING
//   while the header is queued, else clears the mark.
// - Only a prepared header that is not queued is sent or queued
//   (MIDIERR_UNPREPARED, MIDIERR_STILLPLAYING); the backend marks it queued
//   and, when it gives it back, done.
// - An input buffer must have room for at least one byte.
// A header's faults are answered before the handle is looked up.
enum class HeaderUse { prepare, sendOrQueue, queueForInput, release };

MMRESULT checkHeader(const MIDIHDR* header, UINT headerSize, HeaderUse use)
{
    // The size is compared with the fixed 64, not with sizeof(MIDIHDR), which is typically 32
    // where pointers take 8 bytes: callers must pass MIDIHDR_SIZE.
    if (header == nullptr || headerSize != MIDIHDR_SIZE)
        return MMSYSERR_INVALPARAM;
    if (header->lpData == nullptr && header->dwBufferLength > 0)
        return MMSYSERR_INVALPARAM;
    // Read once, so that all tests below judge the same state even if the backend's thread changes
    // the flags meanwhile.
    const DWORD flags = header->dwFlags.load();
    switch (use) {
    case HeaderUse::prepare: return MMSYSERR_NOERROR;
    // A header that was not prepared passes here too: release asks only whether it is queued.
    case HeaderUse::release: return flags & MHDR_INQUEUE ? MIDIERR_STILLPLAYING : MMSYSERR_NOERROR;
    case HeaderUse::sendOrQueue:
    case HeaderUse::queueForInput:
        // Flags of 2 (prepared) pass, 0 or 1 (done only) give MIDIERR_UNPREPARED, and 6 (prepared
        // and queued) gives MIDIERR_STILLPLAYING.
        if (!(flags & MHDR_PREPARED))
            return MIDIERR_UNPREPARED;
        if (flags & MHDR_INQUEUE)
            return MIDIERR_STILLPLAYING;
        // Output lets an empty header through; input does not, as nothing could be recorded into
        // it.
        if (use == HeaderUse::queueForInput && header->dwBufferLength == 0)
            return MMSYSERR_INVALPARAM;
        return MMSYSERR_NOERROR;
    }
    return MMSYSERR_INVALPARAM;
}

template <typename Handle, typename Call>
MMRESULT withHeader(Handle handle, MIDIHDR* header, UINT headerSize, HeaderUse use, Call&& call)
{
    // When the handle is null and the header is faulty as well, the handle's error wins. Whether
    // any other handle is valid is left to the backend, after the header has passed.
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT refusal = checkHeader(header, headerSize, use); refusal != MMSYSERR_NOERROR)
        return refusal;
    const MMRESULT result = call(activeBackend());
    // Marked only once the backend has agreed, so a refused prepare leaves the header as it was.
    if (result == MMSYSERR_NOERROR && use == HeaderUse::prepare)
        header->dwFlags.fetch_or(MHDR_PREPARED);
    // A backend that still answers MIDIERR_STILLPLAYING leaves the mark in place, and the caller
    // can release again later. Only this bit goes: flags of 3 (done and prepared) become 1.
    if (result == MMSYSERR_NOERROR && use == HeaderUse::release)
        header->dwFlags.fetch_and(~MHDR_PREPARED);
    return result;
}

// Checks the handle's address and the kind of callback, then opens with
// the callback as a function (or none).
template <typename Handle, typename Open>
MMRESULT openPort(Handle* handle, DWORD_PTR callback, DWORD flags, Open&& open)
{
    if (handle == nullptr)
        return MMSYSERR_INVALPARAM;
    *handle = nullptr;
    // Keeps bits 16 to 18 alone: 0x00030020, a function callback with MIDI_IO_STATUS, gives
    // 0x00030000. The backend still receives the full flags.
    const DWORD kind = flags & 0x00070000;
    if (kind != CALLBACK_FUNCTION && kind != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    using Proc = std::conditional_t<std::is_same_v<Handle, HMIDIOUT>, MidiOutProc, MidiInProc>;
    // With CALLBACK_NULL the callback argument is ignored, even when it is not zero.
    return open(kind == CALLBACK_FUNCTION ? reinterpret_cast<Proc>(callback) : nullptr);
}

} // namespace

Backend& activeBackend()
{
    // The acquire pairs with the release stores below, so a thread that sees the pointer also sees
    // the finished backend behind it, without taking the lock.
    if (Backend* chosen = g_active.load(std::memory_order_acquire))
        return *chosen;
    std::lock_guard lock(g_choiceMutex);
    // Looked at again under the lock, since another thread may have chosen between the first look
    // and here. The mutex gives the ordering, so relaxed is enough.
    if (g_active.load(std::memory_order_relaxed) == nullptr) {
        g_backend = std::make_unique<NoPortsBackend>();
        g_active.store(g_backend.get(), std::memory_order_release);
    }
    return *g_active.load(std::memory_order_relaxed);
}

bool backendChosen()
{
    // Only looks, unlike activeBackend, so asking does not use up the chance to install one.
    return g_active.load(std::memory_order_acquire) != nullptr;
}

bool installBackend(std::unique_ptr<Backend> backend)
{
    if (!backend)
        return false;
    std::lock_guard lock(g_choiceMutex);
    // A backend that comes too late is destroyed with the parameter when the call returns.
    if (g_active.load(std::memory_order_relaxed) != nullptr)
        return false;
    // Ownership moves first, then the pointer is published: once g_active is set, other threads
    // may call the backend at once.
    g_backend = std::move(backend);
    g_active.store(g_backend.get(), std::memory_order_release);
    return true;
}

// --- Output ---

UINT midiOutGetNumDevs()
{
    return activeBackend().outGetNumDevs();
}

MMRESULT midiOutGetDevCapsA(UINT_PTR deviceId, MIDIOUTCAPSA* caps, UINT capsSize)
{
    if (caps == nullptr || capsSize != sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    return activeBackend().outGetDevCaps(static_cast<UINT>(deviceId), *caps);
}

MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    // The backend is asked for only after openPort has accepted the arguments.
    return openPort(handle, callback, flags,
                    [&](MidiOutProc proc) { return activeBackend().outOpen(handle, deviceId, proc, instance, flags); });
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message)
{
    return onPort(handle, [&](Backend& backend) { return backend.outShortMsg(handle, message); });
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    return withHeader(handle, header, headerSize, HeaderUse::prepare,
                      [&](Backend& backend) { return backend.outPrepareHeader(handle, header); });
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    // The caller's own header is passed on, not a copy, so it and its data must stay in place
    // until the backend gives it back.
    return withHeader(handle, header, headerSize, HeaderUse::sendOrQueue,
                      [&](Backend& backend) { return backend.outLongMsg(handle, header); });
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    // MIDIERR_STILLPLAYING can come from the queued flag or from the backend itself.
    return withHeader(handle, header, headerSize, HeaderUse::release,
                      [&](Backend& backend) { return backend.outUnprepareHeader(handle, header); });
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    return onPort(handle, [&](Backend& backend) { return backend.outClose(handle); });
}

MMRESULT midiOutGetErrorText(MMRESULT error, char* text, UINT textSize)
{
    // A size of 0 has to stop here, because copyErrorText takes 1 off it for the terminating zero.
    if (text == nullptr || textSize == 0)
        return MMSYSERR_INVALPARAM;
    return activeBackend().outGetErrorText(error, text, textSize);
}

std::uint32_t midiOutBytesPerSecond(UINT deviceId)
{
    return activeBackend().outBytesPerSecond(deviceId);
}

std::string midiOutGetAddress(UINT deviceId)
{
    return activeBackend().outAddress(deviceId);
}

std::string midiInGetAddress(UINT deviceId)
{
    return activeBackend().inAddress(deviceId);
}

// --- Input ---

UINT midiInGetNumDevs()
{
    return activeBackend().inGetNumDevs();
}

MMRESULT midiInGetDevCapsA(UINT_PTR deviceId, MIDIINCAPSA* caps, UINT capsSize)
{
    // The size must be the input record's own: it has fewer fields than the output one, so
    // sizeof(MIDIOUTCAPSA) is refused.
    if (caps == nullptr || capsSize != sizeof(MIDIINCAPSA))
        return MMSYSERR_INVALPARAM;
    return activeBackend().inGetDevCaps(static_cast<UINT>(deviceId), *caps);
}

MMRESULT midiInOpen(HMIDIIN* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    return openPort(handle, callback, flags,
                    [&](MidiInProc proc) { return activeBackend().inOpen(handle, deviceId, proc, instance, flags); });
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    return withHeader(handle, header, headerSize, HeaderUse::prepare,
                      [&](Backend& backend) { return backend.inPrepareHeader(handle, header); });
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    // Unlike output, this use also demands a buffer length above 0.
    return withHeader(handle, header, headerSize, HeaderUse::queueForInput,
                      [&](Backend& backend) { return backend.inAddBuffer(handle, header); });
}

MMRESULT midiInStart(HMIDIIN handle)
{
    return onPort(handle, [&](Backend& backend) { return backend.inStart(handle); });
}

MMRESULT midiInReset(HMIDIIN handle)
{
    return onPort(handle, [&](Backend& backend) { return backend.inReset(handle); });
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    return withHeader(handle, header, headerSize, HeaderUse::release,
                      [&](Backend& backend) { return backend.inUnprepareHeader(handle, header); });
}

MMRESULT midiInClose(HMIDIIN handle)
{
    return onPort(handle, [&](Backend& backend) { return backend.inClose(handle); });
}

std::string midiInGetNote(HMIDIIN handle)
{
    // A null handle gives an empty note, the same as a port with nothing to say.
    return handle ? activeBackend().inGetNote(handle) : std::string();
}

MMRESULT midiInGetErrorText(MMRESULT error, char* text, UINT textSize)
{
    if (text == nullptr || textSize == 0)
        return MMSYSERR_INVALPARAM;
    return activeBackend().inGetErrorText(error, text, textSize);
}

} // namespace portlayer
