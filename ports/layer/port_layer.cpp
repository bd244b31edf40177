#include "ports/layer/port_layer.h"

#include <errno.h>

#include <mutex>
#include <string>

#include "ports/layer/alsa/alsa_backend.h"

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
std::atomic<Backend*> g_active{nullptr};
std::string g_clientName = program_invocation_short_name;

bool validHeader(const MIDIHDR* header, UINT headerSize)
{
    return header != nullptr && headerSize == MIDIHDR_SIZE;
}

constexpr DWORD callbackKind(DWORD flags)
{
    return flags & 0x00070000;
}

} // namespace

Backend& activeBackend()
{
    if (Backend* chosen = g_active.load(std::memory_order_acquire))
        return *chosen;
    std::lock_guard lock(g_choiceMutex);
    if (g_active.load(std::memory_order_relaxed) == nullptr) {
        g_backend = makeAlsaBackend(g_clientName.c_str());
        if (!g_backend)
            g_backend = std::make_unique<NoPortsBackend>();
        g_active.store(g_backend.get(), std::memory_order_release);
    }
    return *g_active.load(std::memory_order_relaxed);
}

bool installBackend(std::unique_ptr<Backend> backend)
{
    if (!backend)
        return false;
    std::lock_guard lock(g_choiceMutex);
    if (g_active.load(std::memory_order_relaxed) != nullptr)
        return false;
    g_backend = std::move(backend);
    g_active.store(g_backend.get(), std::memory_order_release);
    return true;
}

void setClientName(const char* name)
{
    std::lock_guard lock(g_choiceMutex);
    g_clientName = name != nullptr ? name : "";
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
    if (handle == nullptr)
        return MMSYSERR_INVALPARAM;
    *handle = nullptr;
    if (callbackKind(flags) != CALLBACK_FUNCTION && callbackKind(flags) != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    MidiOutProc proc = callbackKind(flags) == CALLBACK_FUNCTION ? reinterpret_cast<MidiOutProc>(callback) : nullptr;
    return activeBackend().outOpen(handle, deviceId, proc, instance, flags);
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    return activeBackend().outShortMsg(handle, message);
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    return activeBackend().outPrepareHeader(handle, header);
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    return activeBackend().outLongMsg(handle, header);
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    return activeBackend().outUnprepareHeader(handle, header);
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    return activeBackend().outClose(handle);
}

// --- Input ---

UINT midiInGetNumDevs()
{
    return activeBackend().inGetNumDevs();
}

MMRESULT midiInGetDevCapsA(UINT_PTR deviceId, MIDIINCAPSA* caps, UINT capsSize)
{
    if (caps == nullptr || capsSize != sizeof(MIDIINCAPSA))
        return MMSYSERR_INVALPARAM;
    return activeBackend().inGetDevCaps(static_cast<UINT>(deviceId), *caps);
}

MMRESULT midiInOpen(HMIDIIN* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (handle == nullptr)
        return MMSYSERR_INVALPARAM;
    *handle = nullptr;
    if (callbackKind(flags) != CALLBACK_FUNCTION && callbackKind(flags) != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    MidiInProc proc = callbackKind(flags) == CALLBACK_FUNCTION ? reinterpret_cast<MidiInProc>(callback) : nullptr;
    return activeBackend().inOpen(handle, deviceId, proc, instance, flags);
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    return activeBackend().inPrepareHeader(handle, header);
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    return activeBackend().inAddBuffer(handle, header);
}

MMRESULT midiInStart(HMIDIIN handle)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    return activeBackend().inStart(handle);
}

MMRESULT midiInReset(HMIDIIN handle)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    return activeBackend().inReset(handle);
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    return activeBackend().inUnprepareHeader(handle, header);
}

MMRESULT midiInClose(HMIDIIN handle)
{
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    return activeBackend().inClose(handle);
}

} // namespace portlayer
