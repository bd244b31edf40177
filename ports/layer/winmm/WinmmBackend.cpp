/*
 * Starts and ends the winmm backend and answers the queries that need no open port. Device
 * capabilities and error texts are read through winmm's wide calls and handed on as UTF-8 in the
 * layer's narrow types. The constructor starts the delivery thread; the destructor closes the
 * ports still open while that thread runs, and only then stops it. The stillThere checks tell the
 * delivery thread whether a report came from a device that is gone.
 */
#include "ports/layer/winmm/WinmmBackend.h"

#include "ports/layer/port_name.h"
#include "ports/layer/winmm/winmm_backend.h"

#include <filesystem>
#include <string>

namespace portlayer {
namespace winmm {
namespace {

// winmm's wide names in UTF-8.
std::string utf8(const wchar_t* text)
{
    const std::u8string name = std::filesystem::path(text).u8string();
    // u8string() yields char8_t, which does not convert to std::string, so the bytes are copied
    // one by one.
    return std::string(name.begin(), name.end());
}

// winmm's text for `error` in UTF-8; the layer's own where winmm has none.
template <typename GetText>
MMRESULT winmmErrorText(GetText getText, MMRESULT error, char* text, UINT textSize)
{
    wchar_t wide[MAXERRORLENGTH] = {};
    // An empty text counts as a failure too, so the caller never gets a blank message with a
    // success code.
    if (getText(error, wide, MAXERRORLENGTH) != MMSYSERR_NOERROR || wide[0] == L'\0')
        return copyErrorText(error, text, textSize);
    copyCutBetweenCharacters(utf8(wide), text, textSize);
    return MMSYSERR_NOERROR;
}

} // namespace

WinmmBackend::WinmmBackend() : m_delivery([this] { deliveryLoop(); }) {}

WinmmBackend::~WinmmBackend()
{
    // The handles are copied first: outClose and inClose lock m_mutex themselves and erase from
    // the lists walked here.
    std::vector<HMIDIOUT> outs;
    std::vector<HMIDIIN> ins;
    {
        std::lock_guard lock(m_mutex);
        for (auto& port : m_outPorts)
            outs.push_back(port->handle());
        for (auto& port : m_inPorts)
            ins.push_back(port->handle());
    }
    // Closing comes before stop(): each close waits for the delivery thread to pass on the close
    // report, and the loop ends on stop() even with reports still queued.
    for (HMIDIOUT out : outs)
        outClose(out);
    for (HMIDIIN in : ins)
        inClose(in);
    m_reports.stop();
    m_delivery.join();
}

// --- port lists ---

MMRESULT WinmmBackend::outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps)
{
    MIDIOUTCAPSW winmm{};
    const MMRESULT result = ::midiOutGetDevCapsW(deviceId, &winmm, sizeof winmm);
    if (result != MMSYSERR_NOERROR)
        return result;
    // Reached only on success; on an error the caller's structure stays untouched.
    caps = MIDIOUTCAPSA{};
    caps.wMid = winmm.wMid;
    caps.wPid = winmm.wPid;
    caps.vDriverVersion = winmm.vDriverVersion;
    copyPortName(utf8(winmm.szPname), caps.szPname);
    caps.wTechnology = winmm.wTechnology;
    caps.wVoices = winmm.wVoices;
    caps.wNotes = winmm.wNotes;
    caps.wChannelMask = winmm.wChannelMask;
    caps.dwSupport = winmm.dwSupport;
    return MMSYSERR_NOERROR;
}

MMRESULT WinmmBackend::inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps)
{
    MIDIINCAPSW winmm{};
    const MMRESULT result = ::midiInGetDevCapsW(deviceId, &winmm, sizeof winmm);
    if (result != MMSYSERR_NOERROR)
        return result;
    caps = MIDIINCAPSA{};
    caps.wMid = winmm.wMid;
    caps.wPid = winmm.wPid;
    caps.vDriverVersion = winmm.vDriverVersion;
    copyPortName(utf8(winmm.szPname), caps.szPname);
    caps.dwSupport = winmm.dwSupport;
    return MMSYSERR_NOERROR;
}

MMRESULT WinmmBackend::outGetErrorText(MMRESULT error, char* text, UINT textSize)
{
    return winmmErrorText(::midiOutGetErrorTextW, error, text, textSize);
}

MMRESULT WinmmBackend::inGetErrorText(MMRESULT error, char* text, UINT textSize)
{
    return winmmErrorText(::midiInGetErrorTextW, error, text, textSize);
}

// winmm takes an open device's handle in place of its number; a device that
// went away answers MMSYSERR_NODRIVER.
bool WinmmBackend::stillThere(::HMIDIOUT device)
{
    MIDIOUTCAPSW caps{};
    // Any other error counts as present, so a query that fails for another reason does not end the
    // port.
    return ::midiOutGetDevCapsW(reinterpret_cast<UINT_PTR>(device), &caps, sizeof caps) != MMSYSERR_NODRIVER;
}

bool WinmmBackend::stillThere(::HMIDIIN device)
{
    MIDIINCAPSW caps{};
    return ::midiInGetDevCapsW(reinterpret_cast<UINT_PTR>(device), &caps, sizeof caps) != MMSYSERR_NODRIVER;
}

} // namespace winmm

std::unique_ptr<Backend> makeWinmmBackend()
{
    return std::make_unique<winmm::WinmmBackend>();
}

} // namespace portlayer
