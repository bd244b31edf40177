#pragma once

#include "StandinDriver.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace standin {

// An open output: long messages queue up and leave, paced at the wire rate
// (or at once), on the device's own thread; MOM_DONE comes once a message's
// bytes have left.
class OutputDevice {
public:
    OutputDevice(Driver& driver, unsigned id, Client client);
    ~OutputDevice();
    HMIDIOUT handle() { return reinterpret_cast<HMIDIOUT>(this); }
    unsigned id() const { return m_id; }

    MMRESULT shortMsg(DWORD message);
    MMRESULT longMsg(MIDIHDR* header);
    MMRESULT reset();
    // MIDIERR_STILLPLAYING while a message is queued.
    MMRESULT close();
    // The device went away: what it holds comes back.
    void wake();

private:
    void wireLoop();
    // The bytes of `header` down the cable; false when they were cut short.
    bool send(MIDIHDR* header);
    void giveBack(MIDIHDR* header);

    Driver& m_driver;
    const unsigned m_id;
    const Client m_client;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MIDIHDR*> m_queue; // the front is on its way
    bool m_resetting = false;
    bool m_stopping = false;
    std::mutex m_wire; // one message at a time on the wire
    std::thread m_thread;
};

} // namespace standin
