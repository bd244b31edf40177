#pragma once

// Opens ports of the layer directly and records every callback, for the VM
// tests that look at what the backend reports: buffers as they come back
// (with their bytes), short messages, open, done and close reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "ports/layer/port_layer.h"

namespace vmtest {

class PortLayerProbe {
public:
    using Clock = std::chrono::steady_clock;
    struct Report {
        portlayer::UINT message;
        portlayer::DWORD_PTR param1;
        portlayer::DWORD recorded;       // MIM_LONGDATA, MOM_DONE: the header's dwBytesRecorded
        std::vector<std::uint8_t> bytes; // MIM_LONGDATA: what the buffer holds
        std::thread::id thread;
        Clock::time_point when;
    };

    ~PortLayerProbe()
    {
        if (in)
            portlayer::midiInClose(in);
        if (out)
            portlayer::midiOutClose(out);
    }

    std::vector<Report> reportsOf(portlayer::UINT message)
    {
        std::lock_guard lock(m_mutex);
        std::vector<Report> found;
        std::copy_if(m_reports.begin(), m_reports.end(), std::back_inserter(found),
                     [message](const Report& r) { return r.message == message; });
        return found;
    }
    std::vector<Report> allReports()
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    // Ends as soon as `count` reports of `message` are in, or at `limit`.
    bool waitForReports(portlayer::UINT message, std::size_t count, std::chrono::milliseconds limit)
    {
        const auto giveUp = Clock::now() + limit;
        while (reportsOf(message).size() < count && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return reportsOf(message).size() >= count;
    }

    // Opens input port `index` with `buffers` buffers of `size` bytes queued, and starts it.
    void openInput(std::uint16_t index, std::size_t buffers = 4, std::size_t size = 4096)
    {
        using namespace portlayer;
        ASSERT_EQ(midiInOpen(&in, index, reinterpret_cast<DWORD_PTR>(&inCallback), reinterpret_cast<DWORD_PTR>(this),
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
        ASSERT_EQ(midiOutOpen(&out, index, reinterpret_cast<DWORD_PTR>(&outCallback), reinterpret_cast<DWORD_PTR>(this),
                              CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }
    std::deque<portlayer::MIDIHDR>& inHeaders() { return m_inHeaders; }

    portlayer::HMIDIIN in = nullptr;
    portlayer::HMIDIOUT out = nullptr;

private:
    static void inCallback(portlayer::HMIDIIN, portlayer::UINT message, portlayer::DWORD_PTR instance,
                           portlayer::DWORD_PTR param1, portlayer::DWORD_PTR)
    {
        reinterpret_cast<PortLayerProbe*>(instance)->record(message, param1);
    }
    static void outCallback(portlayer::HMIDIOUT, portlayer::UINT message, portlayer::DWORD_PTR instance,
                            portlayer::DWORD_PTR param1, portlayer::DWORD_PTR)
    {
        reinterpret_cast<PortLayerProbe*>(instance)->record(message, param1);
    }
    void record(portlayer::UINT message, portlayer::DWORD_PTR param1)
    {
        using namespace portlayer;
        Report report{message, param1, 0, {}, std::this_thread::get_id(), Clock::now()};
        if (message == MIM_LONGDATA || message == MIM_LONGERROR || message == MOM_DONE) {
            const auto* header = reinterpret_cast<const MIDIHDR*>(param1);
            report.recorded = header->dwBytesRecorded.load();
            if (message != MOM_DONE)
                report.bytes.assign(header->lpData, header->lpData + report.recorded);
        }
        std::lock_guard lock(m_mutex);
        m_reports.push_back(std::move(report));
    }

    std::mutex m_mutex;
    std::vector<Report> m_reports;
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
