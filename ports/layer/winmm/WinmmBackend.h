#pragma once

// The winmm backend's class (winmm_backend.h says what it keeps and how);
// its calls are in WinmmBackend.cpp (ports and lists), WinmmOutput.cpp,
// WinmmInput.cpp and WinmmDelivery.cpp (the backend's own thread).

#include "ports/layer/winmm/winmm_ports.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace portlayer::winmm {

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

    // winmm's own texts, in the user's language.
    MMRESULT outGetErrorText(MMRESULT error, char* text, UINT textSize) override;
    MMRESULT inGetErrorText(MMRESULT error, char* text, UINT textSize) override;

private:
    // These run with m_mutex held.
    OutPort* findOut(HMIDIOUT handle);
    InPort* findIn(HMIDIIN handle);
    bool onDeliveryThread() const { return std::this_thread::get_id() == m_delivery.get_id(); }
    // Waits until `done` holds, at most kBufferReturnLimit; on the delivery
    // thread, which makes it come true, it does not wait.
    template <typename Done>
    void waitOffDeliveryThread(std::unique_lock<std::mutex>& lock, Done done)
    {
        if (!onDeliveryThread())
            m_changed.wait_for(lock, kBufferReturnLimit, done);
    }
    // Waits until none of `headers` is queued any more and the callbacks
    // of the returned buffers have run.
    void waitForReturns(InPort& port, const std::vector<MIDIHDR*>& headers, std::unique_lock<std::mutex>& lock);
    // The device of an open port went away (winmm answered
    // MMSYSERR_NODRIVER): what it holds comes back, then the close report.
    void outVanished(OutPort& port);
    void inVanished(InPort& port);
    // Whether winmm still knows the device of an open port. Without m_mutex.
    static bool stillThere(::HMIDIOUT device);
    static bool stillThere(::HMIDIIN device);

    void deliveryLoop();
    void copyRecordedCounts();
    void completeDueMessages();
    void deliver(const Report& report);
    void deliverInput(const Report& report);
    void deliverOutput(const Report& report);

    // How long resetting and closing wait for the buffers to come back:
    // well inside the 600 ms that callers allow for it.
    static constexpr std::chrono::milliseconds kBufferReturnLimit{500};
    // How often a queued buffer's recorded count is copied into ours.
    static constexpr std::chrono::milliseconds kCountCopyInterval{5};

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

} // namespace portlayer::winmm
