#pragma once

// The backend's open ports and the winmm twins of their headers.

// Our declarations first: winmm's header defines its codes as macros.
#include "midi/byte_rules.h"
#include "ports/layer/winmm/ReportQueue.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

namespace portlayer::winmm {

// Our header and its winmm twin over the same bytes.
struct Twin {
    ::MIDIHDR winmm{};
    MIDIHDR* ours = nullptr;
    bool queued = false;
    // Output: the driver has given the twin back; ours is done at `due`,
    // when its bytes have had their time on the wire.
    bool driverDone = false;
    // Output: the port went away with the message on its way.
    bool cut = false;
    std::chrono::steady_clock::time_point due;
};

using Twins = std::map<MIDIHDR*, std::unique_ptr<Twin>>;

// Prepares the twin of `header` over its bytes, again after a change of
// buffer; winmm's prepare and unprepare for this kind of device. The layer
// has checked the header and keeps its prepared mark; a twin that winmm
// holds (the header queued) is left as it is. An empty header gets a twin
// that winmm never sees: it has no bytes to pass, and a driver may read
// its first and last byte (Wine's does).
template <typename Device, typename Prepare, typename Unprepare>
MMRESULT prepareTwin(Twins& twins, MIDIHDR* header, Device device, Prepare winmmPrepare, Unprepare winmmUnprepare)
{
    auto& twin = twins[header];
    if (!twin)
        twin = std::make_unique<Twin>();
    if (twin->queued)
        return MMSYSERR_NOERROR;
    if (twin->winmm.dwFlags & MHDR_PREPARED)
        winmmUnprepare(device, &twin->winmm, sizeof twin->winmm);
    twin->ours = header;
    twin->winmm = ::MIDIHDR{};
    twin->winmm.lpData = reinterpret_cast<LPSTR>(header->lpData);
    twin->winmm.dwBufferLength = header->dwBufferLength;
    if (header->dwBufferLength == 0)
        return MMSYSERR_NOERROR;
    const MMRESULT result = winmmPrepare(device, &twin->winmm, sizeof twin->winmm);
    if (result != MMSYSERR_NOERROR) {
        twins.erase(header);
        return result;
    }
    return MMSYSERR_NOERROR;
}

// The layer has seen that the header is not queued.
template <typename Device, typename Unprepare>
void unprepareTwin(Twins& twins, MIDIHDR* header, Device device, Unprepare winmmUnprepare)
{
    auto found = twins.find(header);
    if (found == twins.end())
        return;
    if (found->second->winmm.dwFlags & MHDR_PREPARED)
        winmmUnprepare(device, &found->second->winmm, sizeof found->second->winmm);
    twins.erase(found);
}

// The twin of a header that the layer has seen prepared and not queued;
// null when it was prepared on another port, where this one has no twin.
inline Twin* twinOf(Twins& twins, MIDIHDR* header)
{
    auto found = twins.find(header);
    return found == twins.end() ? nullptr : found->second.get();
}

// The queued twin whose winmm header a callback hands back; null when it is
// none of `twins` any more. The header is found by its address alone: after
// a close it may be freed memory, never to be read.
inline Twin* returnedTwin(Twins& twins, DWORD_PTR winmmHeader)
{
    for (auto& entry : twins)
        if (reinterpret_cast<DWORD_PTR>(&entry.second->winmm) == winmmHeader)
            return entry.second->queued ? entry.second.get() : nullptr;
    return nullptr;
}

// An open output port. Under the backend's mutex except the constant fields.
struct OutPort {
    OutPort(ReportQueue& reports, MidiOutProc callback, DWORD_PTR instance)
        : reports(reports), callback(callback), instance(instance)
    {}
    HMIDIOUT handle() { return reinterpret_cast<HMIDIOUT>(this); }

    static void CALLBACK winmmCallback(::HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2)
    {
        auto* self = reinterpret_cast<OutPort*>(instance);
        self->reports.push({nullptr, self, message, param1, param2, false});
    }

    // Bytes handed over queue up on the wire behind those before them.
    std::chrono::steady_clock::time_point wireTime(std::size_t bytes)
    {
        using namespace std::chrono;
        static constexpr auto byteTime = duration<double>(1.0 / midi::kWireBytesPerSecond);
        wireFreeAt = std::max(wireFreeAt, steady_clock::now()) +
                     duration_cast<steady_clock::duration>(byteTime * static_cast<double>(bytes));
        return wireFreeAt;
    }

    ReportQueue& reports;
    const MidiOutProc callback;
    const DWORD_PTR instance;
    ::HMIDIOUT device = nullptr;
    Twins twins;
    std::chrono::steady_clock::time_point wireFreeAt;
    bool closing = false; // finished messages are done at once
    bool gone = false;    // the device went away; MOM_CLOSE is on its way
    bool closed = false;  // MOM_CLOSE has been passed on
};

// An open input port. Under the backend's mutex except the constant fields.
struct InPort {
    InPort(ReportQueue& reports, MidiInProc callback, DWORD_PTR instance)
        : reports(reports), callback(callback), instance(instance)
    {}
    HMIDIIN handle() { return reinterpret_cast<HMIDIIN>(this); }

    static void CALLBACK winmmCallback(::HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2)
    {
        auto* self = reinterpret_cast<InPort*>(instance);
        self->reports.push({self, nullptr, message, param1, param2, false});
    }

    ReportQueue& reports;
    const MidiInProc callback;
    const DWORD_PTR instance;
    ::HMIDIIN device = nullptr;
    Twins twins;
    int delivering = 0; // returned buffers whose callback is running
    bool started = false;
    bool closing = false; // winmm's reports are no longer passed on
    bool gone = false;    // the device went away; MIM_CLOSE is on its way
    bool closed = false;  // MIM_CLOSE has been passed on
};

} // namespace portlayer::winmm
