#pragma once

#include "StandinDriver.h"

#include <deque>
#include <thread>
#include <vector>

namespace standin {

// An open input: what arrives fills the queued buffers in order; a buffer
// comes back (MIM_LONGDATA) when its message's F7 arrives, when it is full,
// or when a status byte cuts the message. SysEx that finds no buffer is lost
// and reported with MIM_ERROR, once a message.
class InputDevice {
public:
    InputDevice(Driver& driver, unsigned id, Client client);
    ~InputDevice();
    HMIDIIN handle() { return reinterpret_cast<HMIDIIN>(this); }
    unsigned id() const { return m_id; }

    MMRESULT addBuffer(MIDIHDR* header);
    MMRESULT start();
    MMRESULT stop();
    MMRESULT reset();
    MMRESULT close();
    // Bytes from the cable.
    void receive(const std::uint8_t* bytes, std::size_t count);
    // The device went away: every queued buffer comes back.
    void giveBackAll();

private:
    struct Report {
        UINT message;
        DWORD_PTR param1;
    };
    // These run with m_mutex held and add what to report.
    void take(std::uint8_t byte, std::vector<Report>& reports);
    void appendSysex(std::uint8_t byte, std::vector<Report>& reports);
    void returnFront(std::vector<Report>& reports);
    void returnAll(std::vector<Report>& reports);
    void report(const std::vector<Report>& reports);
    void play();

    Driver& m_driver;
    const unsigned m_id;
    const Client m_client;
    std::mutex m_mutex;
    std::mutex m_feeding; // bytes and their reports in order
    std::deque<MIDIHDR*> m_buffers;
    bool m_started = false;
    bool m_inSysex = false;
    bool m_lossReported = false;
    std::uint8_t m_status = 0; // of the short message being read
    std::uint8_t m_data[2] = {};
    int m_dataCount = 0;
    Clock::time_point m_startTime;
    std::atomic<bool> m_stopping{false};
    std::thread m_player;
};

} // namespace standin
