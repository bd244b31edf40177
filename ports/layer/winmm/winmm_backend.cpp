#include "ports/layer/winmm/winmm_backend.h"

// Our declarations first: winmm's header defines its codes as macros.
#include "midi/byte_rules.h"
#include "ports/layer/port_name.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace portlayer {
namespace winmm {
namespace {

using namespace std::chrono_literals;

// How long resetting and closing wait for the buffers to come back:
// well inside the 600 ms that callers allow for it.
constexpr auto kBufferReturnLimit = 500ms;
// How often a queued buffer's recorded count is copied into ours.
constexpr auto kCountCopyInterval = 5ms;

// winmm's wide names in UTF-8.
std::string utf8(const wchar_t* text)
{
    const std::u8string name = std::filesystem::path(text).u8string();
    return std::string(name.begin(), name.end());
}

// --- input ---

// What a winmm callback reported, for the backend's thread to pass on.
struct InPort;
struct OutPort;
struct Report {
    InPort* in; // one of the two is set
    OutPort* out;
    UINT message;
    DWORD_PTR param1;
    DWORD_PTR param2;
    bool ours; // reported by this backend (MOM_/MIM_OPEN, _CLOSE), not by winmm
};

class ReportQueue {
public:
    void push(const Report& report)
    {
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(report);
        }
        m_ready.notify_one();
    }
    // The next report, waiting at most `limit`; false when there was none.
    bool pop(Report& report, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (!m_ready.wait_for(lock, limit, [&] { return !m_reports.empty() || m_stopping; }) || m_reports.empty())
            return false;
        report = m_reports.front();
        m_reports.pop_front();
        return true;
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
    }
    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Report> m_reports;
    bool m_stopping = false;
};

// Our header and its winmm twin over the same bytes.
struct Twin {
    ::MIDIHDR winmm{};
    MIDIHDR* ours = nullptr;
    bool queued = false;
    // Output: the driver has given the twin back; ours is done at `due`,
    // when its bytes have had their time on the wire.
    bool driverDone = false;
    std::chrono::steady_clock::time_point due;
};

// Prepares the twin of `header` over its bytes, again after a change of
// buffer; winmm's prepare and unprepare for this kind of device. The layer
// has checked the header and keeps its prepared mark; a twin that winmm
// holds (the header queued) is left as it is. An empty header gets a twin
// that winmm never sees: it has no bytes to pass, and a driver may read
// its first and last byte (Wine's does).
template <typename Device, typename Prepare, typename Unprepare>
MMRESULT prepareTwin(std::map<MIDIHDR*, std::unique_ptr<Twin>>& twins, MIDIHDR* header, Device device,
                     Prepare winmmPrepare, Unprepare winmmUnprepare)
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
    twin->winmm.dwUser = reinterpret_cast<DWORD_PTR>(twin.get());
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
void unprepareTwin(std::map<MIDIHDR*, std::unique_ptr<Twin>>& twins, MIDIHDR* header, Device device,
                   Unprepare winmmUnprepare)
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
Twin* twinOf(std::map<MIDIHDR*, std::unique_ptr<Twin>>& twins, MIDIHDR* header)
{
    auto found = twins.find(header);
    return found == twins.end() ? nullptr : found->second.get();
}

// The twin a winmm callback hands back, if it is still one of `twins`.
Twin* returnedTwin(std::map<MIDIHDR*, std::unique_ptr<Twin>>& twins, DWORD_PTR winmmHeader)
{
    auto* twin = reinterpret_cast<Twin*>(reinterpret_cast<::MIDIHDR*>(winmmHeader)->dwUser);
    for (auto& entry : twins)
        if (entry.second.get() == twin && twin->queued)
            return twin;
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
    std::map<MIDIHDR*, std::unique_ptr<Twin>> twins;
    std::chrono::steady_clock::time_point wireFreeAt;
    bool closing = false; // finished messages are done at once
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
    std::map<MIDIHDR*, std::unique_ptr<Twin>> twins;
    int delivering = 0; // returned buffers whose callback is running
    bool started = false;
    bool closing = false; // winmm's reports are no longer passed on
    bool closed = false;  // MIM_CLOSE has been passed on
};

class WinmmBackend final : public Backend {
public:
    WinmmBackend();
    ~WinmmBackend() override;

    UINT outGetNumDevs() override { return ::midiOutGetNumDevs(); }
    MMRESULT outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps) override;
    MMRESULT outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD) override;
    MMRESULT outShortMsg(HMIDIOUT handle, DWORD message) override;
    MMRESULT outPrepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outLongMsg(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outClose(HMIDIOUT handle) override;

    UINT inGetNumDevs() override { return ::midiInGetNumDevs(); }
    MMRESULT inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps) override;
    MMRESULT inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD flags) override;
    MMRESULT inPrepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inAddBuffer(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inStart(HMIDIIN handle) override;
    MMRESULT inReset(HMIDIIN handle) override;
    MMRESULT inUnprepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inClose(HMIDIIN handle) override;

private:
    // These two run with m_mutex held.
    OutPort* findOut(HMIDIOUT handle);
    InPort* findIn(HMIDIIN handle);
    bool onDeliveryThread() const { return std::this_thread::get_id() == m_delivery.get_id(); }
    // Waits until `done` holds, at most bufferReturnLimit; on the delivery
    // thread, which makes it come true, it does not wait.
    template <typename Done>
    void waitOffDeliveryThread(std::unique_lock<std::mutex>& lock, Done done);
    // Waits until none of `headers` is queued any more and the callbacks
    // of the returned buffers have run.
    void waitForReturns(InPort& port, const std::vector<MIDIHDR*>& headers, std::unique_lock<std::mutex>& lock);

    void deliveryLoop();
    void copyRecordedCounts();
    void completeDueMessages();
    void deliver(const Report& report);
    void deliverInput(const Report& report);
    void deliverOutput(const Report& report);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<OutPort>> m_outPorts;
    std::vector<std::unique_ptr<InPort>> m_inPorts;
    // Closed ports stay until the end: winmm may still call back with
    // their instance values after closing.
    std::vector<std::unique_ptr<OutPort>> m_closedOutPorts;
    std::vector<std::unique_ptr<InPort>> m_closedInPorts;

    ReportQueue m_reports;
    std::thread m_delivery; // last: it uses everything above
};

WinmmBackend::WinmmBackend() : m_delivery([this] { deliveryLoop(); }) {}

WinmmBackend::~WinmmBackend()
{
    std::vector<HMIDIOUT> outs;
    std::vector<HMIDIIN> ins;
    {
        std::lock_guard lock(m_mutex);
        for (auto& port : m_outPorts)
            outs.push_back(port->handle());
        for (auto& port : m_inPorts)
            ins.push_back(port->handle());
    }
    for (HMIDIOUT out : outs)
        outClose(out);
    for (HMIDIIN in : ins)
        inClose(in);
    m_reports.stop();
    m_delivery.join();
}

template <typename Done>
void WinmmBackend::waitOffDeliveryThread(std::unique_lock<std::mutex>& lock, Done done)
{
    if (!onDeliveryThread())
        m_changed.wait_for(lock, kBufferReturnLimit, done);
}

// --- port lists ---

MMRESULT WinmmBackend::outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps)
{
    MIDIOUTCAPSW winmm{};
    const MMRESULT result = ::midiOutGetDevCapsW(deviceId, &winmm, sizeof winmm);
    if (result != MMSYSERR_NOERROR)
        return result;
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

// --- output ---

MMRESULT WinmmBackend::outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD)
{
    *handle = nullptr;
    auto port = std::make_unique<OutPort>(m_reports, callback, instance);
    const MMRESULT result = ::midiOutOpen(&port->device, deviceId, reinterpret_cast<DWORD_PTR>(&OutPort::winmmCallback),
                                          reinterpret_cast<DWORD_PTR>(port.get()), CALLBACK_FUNCTION);
    std::lock_guard lock(m_mutex);
    if (result != MMSYSERR_NOERROR) {
        m_closedOutPorts.push_back(std::move(port));
        return result;
    }
    *handle = port->handle();
    m_reports.push({nullptr, port.get(), MOM_OPEN, 0, 0, true});
    m_outPorts.push_back(std::move(port));
    return MMSYSERR_NOERROR;
}

OutPort* WinmmBackend::findOut(HMIDIOUT handle)
{
    for (auto& port : m_outPorts)
        if (port->handle() == handle && !port->closing)
            return port.get();
    return nullptr;
}

MMRESULT WinmmBackend::outShortMsg(HMIDIOUT handle, DWORD message)
{
    std::unique_lock lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    // Its bytes delay the long messages behind them.
    port->wireTime(midi::shortMessageLength(static_cast<std::uint8_t>(message & 0xFF)));
    const ::HMIDIOUT device = port->device;
    lock.unlock();
    return ::midiOutShortMsg(device, message);
}

MMRESULT WinmmBackend::outPrepareHeader(HMIDIOUT handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    return prepareTwin(port->twins, header, port->device, ::midiOutPrepareHeader, ::midiOutUnprepareHeader);
}

MMRESULT WinmmBackend::outLongMsg(HMIDIOUT handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    Twin* idle = twinOf(port->twins, header);
    if (!idle)
        return MIDIERR_UNPREPARED;
    Twin& twin = *idle;
    twin.queued = true;
    twin.driverDone = false;
    header->dwFlags.store((header->dwFlags.load() & ~MHDR_DONE) | MHDR_INQUEUE);
    if (!(twin.winmm.dwFlags & MHDR_PREPARED)) {
        // Empty: nothing goes to the driver; done on the delivery thread.
        twin.driverDone = true;
        twin.due = port->wireTime(0);
        return MMSYSERR_NOERROR;
    }
    // The whole message in one call: winmm drivers (Wine's among them) take
    // each long message as a SysEx of its own.
    const MMRESULT result = ::midiOutLongMsg(port->device, &twin.winmm, sizeof twin.winmm);
    if (result != MMSYSERR_NOERROR) {
        twin.queued = false;
        header->dwFlags.fetch_and(~MHDR_INQUEUE);
        return result;
    }
    twin.due = port->wireTime(header->dwBufferLength);
    return MMSYSERR_NOERROR;
}

MMRESULT WinmmBackend::outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    unprepareTwin(port->twins, header, port->device, ::midiOutUnprepareHeader);
    return MMSYSERR_NOERROR;
}

MMRESULT WinmmBackend::outClose(HMIDIOUT handle)
{
    std::unique_lock lock(m_mutex);
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    port->closing = true;
    const ::HMIDIOUT device = port->device;
    // Only a driver that still holds a message is reset, which gives it
    // back: a reset puts Note Off and Reset Controllers on all channels on
    // the wire, and closing a port sends nothing.
    const bool driverHolds = std::any_of(port->twins.begin(), port->twins.end(), [](const auto& entry) {
        return entry.second->queued && !entry.second->driverDone;
    });
    if (driverHolds) {
        lock.unlock();
        ::midiOutReset(device);
        lock.lock();
    }
    waitOffDeliveryThread(lock, [&] {
        return std::none_of(port->twins.begin(), port->twins.end(),
                            [](const auto& entry) { return entry.second->queued; });
    });
    // What winmm did not give back in time is given back here; the headers
    // stay prepared, as the layer marked them.
    for (auto& [header, twin] : port->twins) {
        if (twin->queued)
            header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
        if (twin->winmm.dwFlags & MHDR_PREPARED)
            ::midiOutUnprepareHeader(device, &twin->winmm, sizeof twin->winmm);
    }
    port->twins.clear();
    ::midiOutClose(device);
    m_reports.push({nullptr, port, MOM_CLOSE, 0, 0, true});
    waitOffDeliveryThread(lock, [&] { return port->closed; });
    auto found =
        std::find_if(m_outPorts.begin(), m_outPorts.end(), [port](const auto& open) { return open.get() == port; });
    m_closedOutPorts.push_back(std::move(*found));
    m_outPorts.erase(found);
    return MMSYSERR_NOERROR;
}

// --- input ---

MMRESULT WinmmBackend::inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD flags)
{
    *handle = nullptr;
    auto port = std::make_unique<InPort>(m_reports, callback, instance);
    const MMRESULT result =
        ::midiInOpen(&port->device, deviceId, reinterpret_cast<DWORD_PTR>(&InPort::winmmCallback),
                     reinterpret_cast<DWORD_PTR>(port.get()), CALLBACK_FUNCTION | (flags & MIDI_IO_STATUS));
    std::lock_guard lock(m_mutex);
    if (result != MMSYSERR_NOERROR) {
        m_closedInPorts.push_back(std::move(port));
        return result;
    }
    *handle = port->handle();
    m_reports.push({port.get(), nullptr, MIM_OPEN, 0, 0, true});
    m_inPorts.push_back(std::move(port));
    return MMSYSERR_NOERROR;
}

InPort* WinmmBackend::findIn(HMIDIIN handle)
{
    for (auto& port : m_inPorts)
        if (port->handle() == handle && !port->closing)
            return port.get();
    return nullptr;
}

MMRESULT WinmmBackend::inPrepareHeader(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    return prepareTwin(port->twins, header, port->device, ::midiInPrepareHeader, ::midiInUnprepareHeader);
}

MMRESULT WinmmBackend::inAddBuffer(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    Twin* idle = twinOf(port->twins, header);
    if (!idle)
        return MIDIERR_UNPREPARED;
    Twin& twin = *idle;
    twin.winmm.dwBytesRecorded = 0;
    header->dwBytesRecorded = 0;
    twin.queued = true;
    // winmm may call back inside this call; its callback only queues a report.
    const MMRESULT result = ::midiInAddBuffer(port->device, &twin.winmm, sizeof twin.winmm);
    if (result != MMSYSERR_NOERROR) {
        twin.queued = false;
        return result;
    }
    header->dwFlags.store((header->dwFlags.load() & ~MHDR_DONE) | MHDR_INQUEUE);
    return MMSYSERR_NOERROR;
}

MMRESULT WinmmBackend::inStart(HMIDIIN handle)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    const MMRESULT result = ::midiInStart(port->device);
    port->started = result == MMSYSERR_NOERROR;
    return result;
}

void WinmmBackend::waitForReturns(InPort& port, const std::vector<MIDIHDR*>& headers,
                                  std::unique_lock<std::mutex>& lock)
{
    waitOffDeliveryThread(lock, [&] {
        return port.delivering == 0 && std::none_of(headers.begin(), headers.end(), [&](MIDIHDR* header) {
                   auto found = port.twins.find(header);
                   return found != port.twins.end() && found->second->queued;
               });
    });
}

MMRESULT WinmmBackend::inReset(HMIDIIN handle)
{
    std::unique_lock lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    std::vector<MIDIHDR*> queued;
    for (auto& [header, twin] : port->twins)
        if (twin->queued)
            queued.push_back(header);
    port->started = false;
    const ::HMIDIIN device = port->device;
    lock.unlock();
    const MMRESULT result = ::midiInReset(device);
    lock.lock();
    waitForReturns(*port, queued, lock);
    return result;
}

MMRESULT WinmmBackend::inUnprepareHeader(HMIDIIN handle, MIDIHDR* header)
{
    std::lock_guard lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    unprepareTwin(port->twins, header, port->device, ::midiInUnprepareHeader);
    return MMSYSERR_NOERROR;
}

MMRESULT WinmmBackend::inClose(HMIDIIN handle)
{
    if (inReset(handle) == MMSYSERR_INVALHANDLE)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock lock(m_mutex);
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    port->closing = true;
    // A buffer queued again after the reset (by a callback) comes back now.
    ::midiInReset(port->device);
    for (auto& [header, twin] : port->twins) {
        if (twin->queued)
            header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
        if (twin->winmm.dwFlags & MHDR_PREPARED)
            ::midiInUnprepareHeader(port->device, &twin->winmm, sizeof twin->winmm);
    }
    port->twins.clear();
    ::midiInClose(port->device);
    m_reports.push({port, nullptr, MIM_CLOSE, 0, 0, true});
    waitOffDeliveryThread(lock, [&] { return port->closed; });
    auto found =
        std::find_if(m_inPorts.begin(), m_inPorts.end(), [port](const auto& open) { return open.get() == port; });
    m_closedInPorts.push_back(std::move(*found));
    m_inPorts.erase(found);
    return MMSYSERR_NOERROR;
}

// --- the delivery thread ---

void WinmmBackend::deliveryLoop()
{
    while (!m_reports.stopping()) {
        Report report;
        if (m_reports.pop(report, kCountCopyInterval))
            deliver(report);
        copyRecordedCounts();
        completeDueMessages();
    }
}

// A SysEx in progress shows in our header as it does in winmm's.
void WinmmBackend::copyRecordedCounts()
{
    std::lock_guard lock(m_mutex);
    for (auto& port : m_inPorts)
        for (auto& [header, twin] : port->twins)
            if (twin->queued)
                header->dwBytesRecorded = *static_cast<volatile ::DWORD*>(&twin->winmm.dwBytesRecorded);
}

// MOM_DONE for each long message that the driver has given back and whose
// bytes have had their wire time.
void WinmmBackend::completeDueMessages()
{
    struct Done {
        OutPort* port;
        MIDIHDR* header;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Done> done;
    {
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto& port : m_outPorts)
            for (auto& [header, twin] : port->twins)
                if (twin->queued && twin->driverDone && (twin->due <= now || port->closing)) {
                    twin->queued = false;
                    // Whole once its wire time has passed; cut by our own close
                    // before that, with no count of what left.
                    header->dwBytesRecorded = twin->due <= now ? header->dwBufferLength : 0;
                    header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
                    done.push_back({port.get(), header, twin->due});
                }
    }
    std::sort(done.begin(), done.end(), [](const Done& a, const Done& b) { return a.due < b.due; });
    for (const Done& message : done)
        if (message.port->callback)
            message.port->callback(message.port->handle(), MOM_DONE, message.port->instance,
                                   reinterpret_cast<DWORD_PTR>(message.header), 0);
    if (!done.empty()) {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
}

void WinmmBackend::deliver(const Report& report)
{
    if (report.out)
        deliverOutput(report);
    else
        deliverInput(report);
}

void WinmmBackend::deliverOutput(const Report& report)
{
    OutPort& port = *report.out;
    if (!report.ours) {
        // winmm's MOM_DONE: the message is done once its wire time is over.
        std::lock_guard lock(m_mutex);
        if (report.message == MOM_DONE && !port.closed)
            if (Twin* twin = returnedTwin(port.twins, report.param1))
                twin->driverDone = true;
        return;
    }
    if (port.callback)
        port.callback(port.handle(), report.message, port.instance, 0, 0);
    std::lock_guard lock(m_mutex);
    if (report.message == MOM_CLOSE)
        port.closed = true;
    m_changed.notify_all();
}

void WinmmBackend::deliverInput(const Report& report)
{
    InPort& port = *report.in;
    DWORD_PTR param1 = report.param1;
    bool bufferReturned = false;
    {
        std::lock_guard lock(m_mutex);
        if (port.closed || (port.closing && !report.ours))
            return;
        // Our own MIM_OPEN and MIM_CLOSE stand for winmm's.
        if (!report.ours && (report.message == MIM_OPEN || report.message == MIM_CLOSE))
            return;
        if (report.message == MIM_LONGDATA || report.message == MIM_LONGERROR) {
            Twin* twin = returnedTwin(port.twins, report.param1);
            if (!twin)
                return;
            MIDIHDR* header = twin->ours;
            header->dwBytesRecorded = twin->winmm.dwBytesRecorded;
            header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
            twin->queued = false;
            ++port.delivering;
            bufferReturned = true;
            param1 = reinterpret_cast<DWORD_PTR>(header);
        }
    }
    if (port.callback)
        port.callback(port.handle(), report.message, port.instance, param1, report.param2);
    std::lock_guard lock(m_mutex);
    if (bufferReturned)
        --port.delivering;
    if (report.ours && report.message == MIM_CLOSE)
        port.closed = true;
    m_changed.notify_all();
}

} // namespace
} // namespace winmm

std::unique_ptr<Backend> makeWinmmBackend()
{
    return std::make_unique<winmm::WinmmBackend>();
}

} // namespace portlayer
