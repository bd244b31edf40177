#pragma once

// Opens ports of the layer directly and records every callback, for the VM
// tests that look at what the backend reports: buffers as they come back
// (with their bytes), short messages, open, done and close reports.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "ports/layer/port_layer.h"
#include "tests/ports/callback_recorder.h"

namespace vmtest {

class PortLayerProbe {
public:
    using Report = CallbackRecorder::Report;

    ~PortLayerProbe()
    {
        if (in)
            portlayer::midiInClose(in);
        if (out)
            portlayer::midiOutClose(out);
    }

    std::vector<Report> reportsOf(portlayer::UINT message) const { return m_recorder.reports(message); }
    // Ends as soon as `count` reports of `message` are in, or at `limit`.
    bool waitForReports(portlayer::UINT message, std::size_t count, std::chrono::milliseconds limit) const
    {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (reportsOf(message).size() < count && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return reportsOf(message).size() >= count;
    }

    // Opens input port `index` with `buffers` buffers of `size` bytes queued, and starts it.
    void openInput(std::uint16_t index, std::size_t buffers = 4, std::size_t size = 4096)
    {
        using namespace portlayer;
        ASSERT_EQ(midiInOpen(&in, index, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::inEntry), m_recorder.instance(),
                             CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        for (std::size_t i = 0; i < buffers; ++i) {
            m_storage.emplace_back(size);
            MIDIHDR& header = m_inHeaders.emplace_back();
            header.lpData = m_storage.back().data();
            header.dwBufferLength = static_cast<DWORD>(size);
            ASSERT_EQ(midiInPrepareHeader(in, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
            ASSERT_EQ(midiInAddBuffer(in, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
        }
        ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    }
    void openOutput(std::uint16_t index)
    {
        using namespace portlayer;
        ASSERT_EQ(midiOutOpen(&out, index, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::outEntry),
                              m_recorder.instance(), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }
    std::deque<portlayer::MIDIHDR>& inHeaders() { return m_inHeaders; }
    // Called inside each callback, on the backend's thread; set it before opening.
    void onReport(std::function<void(const Report&)> call) { m_recorder.onReport = std::move(call); }

    portlayer::HMIDIIN in = nullptr;
    portlayer::HMIDIOUT out = nullptr;

private:
    CallbackRecorder m_recorder;
    std::deque<std::vector<std::uint8_t>> m_storage;
    std::deque<portlayer::MIDIHDR> m_inHeaders;
};

// A message of `size` bytes with a note-on status (and its two data bytes)
// at byte `at`, as a merge box puts one into a dump.
inline std::vector<std::uint8_t> sysexWithANoteAt(std::size_t size, std::size_t at)
{
    std::vector<std::uint8_t> bytes(size, 0x11);
    for (std::size_t i = 1; i + 1 < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i & 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    bytes[at] = 0x90;
    return bytes;
}

} // namespace vmtest
