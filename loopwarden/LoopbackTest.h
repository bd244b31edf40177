#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "loopwarden/TesterView.h"
#include "midi/buffer.h"
#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"

namespace loopwarden {

// The loopback test: one 131,078-byte SysEx message goes out of the selected
// output port, comes back over a cable to the selected input port and is
// compared byte for byte. The test reads its settings from the view and
// reports every step, and the verdict, there.
//
// At most one test runs at a time (the receiver's record buffers are
// process-wide): it counts as running from start() or run() until the test
// has enabled Start Test again.
class LoopbackTest {
public:
    explicit LoopbackTest(TesterView& view);
    // Waits for the worker of the last test; it never runs a test then,
    // because the dialog does not close during one.
    ~LoopbackTest();

    LoopbackTest(const LoopbackTest&) = delete;
    LoopbackTest& operator=(const LoopbackTest&) = delete;

    // Start Test: runs the test on a worker thread and returns at once.
    // False, and nothing started, while a test runs.
    bool start();
    // Runs the test on the calling thread and returns when it is over
    // (terminal programs, tests). False, and nothing done, while a test runs.
    bool run();

    bool isRunning() const { return m_running.load(); }

    // The objects of the running test, null otherwise. The test thread sets
    // them before the send thread starts and clears them after it has ended.
    std::unique_ptr<buffer> m_message;
    std::unique_ptr<ZKMidiInterfaceTransmitter> m_transmitter;
    std::unique_ptr<ZKMidiInterfaceReceiver> m_receiver;

private:
    // The whole procedure; it ends by clearing the running mark.
    int testThread();
    // Sends m_message through m_transmitter.
    int sendThread();
    // The part between opening both ports and the comparison: records into
    // `events`; `sending` receives the send thread, which may still run when
    // this returns.
    Verdict sendAndRecord(EventList& events, std::future<int>& sending);

    TesterView& m_view;
    std::atomic<bool> m_running{false};
    std::thread m_worker;
};

} // namespace loopwarden
