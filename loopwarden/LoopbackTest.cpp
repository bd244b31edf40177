#include "loopwarden/LoopbackTest.h"

#include <chrono>
#include <future>
#include <optional>

#include "loopwarden/test_message.h"
#include "loopwarden/verdict.h"

namespace loopwarden {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Watches the receiver's byte counts on a thread of its own, from the
// hand-over of the message until stopped, and notes when the last byte came
// in: the end of the round trip. Needs its own thread because the test thread
// sits in waitRecordOff while the last bytes may still arrive.
class ArrivalWatch {
public:
    explicit ArrivalWatch(const ZKMidiInterfaceReceiver& receiver)
        : m_receiver(receiver), m_start(Clock::now()), m_watcher([this](std::stop_token stop) { watch(stop); })
    {}

    // Seconds from the start to the last byte, or nothing when none came.
    std::optional<double> stop()
    {
        m_watcher.request_stop();
        m_watcher.join();
        if (!m_lastArrival)
            return std::nullopt;
        return std::chrono::duration<double>(*m_lastArrival - m_start).count();
    }

private:
    void watch(std::stop_token stop)
    {
        std::uint64_t seen = 0;
        while (!stop.stop_requested()) {
            // Grows with every byte that comes in, and only then.
            const std::uint64_t now = m_receiver.bytesReceived();
            if (now != seen) {
                seen = now;
                m_lastArrival = Clock::now();
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    const ZKMidiInterfaceReceiver& m_receiver;
    const Clock::time_point m_start;
    std::optional<Clock::time_point> m_lastArrival; // written by the watcher only, read after join
    std::jthread m_watcher;
};

} // namespace

LoopbackTest::LoopbackTest(TesterView& view) : m_view(view) {}

LoopbackTest::~LoopbackTest()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool LoopbackTest::start()
{
    if (m_running.exchange(true))
        return false;
    // The last worker has cleared the running mark, its final act.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread([this] { testThread(); });
    return true;
}

bool LoopbackTest::run()
{
    if (m_running.exchange(true))
        return false;
    testThread();
    return true;
}

int LoopbackTest::testThread()
{
    m_view.setStartTestEnabled(false);
    m_view.setProgressPosition(0);
    m_view.showProgress(true);

    m_view.setStatus("initialize MIDI message");
    m_message = std::make_unique<buffer>();
    makeTestMessage(*m_message, kTestMessageKilobytes, m_view.randomPatternTicked());

    Verdict verdict;
    // The receiver appends to the list until it stops input, so the list
    // outlives it.
    EventList events;
    std::future<int> sending;
    m_view.setStatus("initialize MIDI receiver");
    m_receiver = std::make_unique<ZKMidiInterfaceReceiver>(static_cast<std::uint16_t>(m_view.selectedInputPort()));
    if (!m_receiver->isOpen()) {
        verdict = portNotOpened("input", m_view.selectedInputPortName(), m_receiver->openFailureText());
    } else {
        m_view.setStatus("initialize MIDI transmitter");
        m_transmitter =
            std::make_unique<ZKMidiInterfaceTransmitter>(static_cast<std::uint16_t>(m_view.selectedOutputPort()));
        if (!m_transmitter->isOpen())
            verdict = portNotOpened("output", m_view.selectedOutputPortName(), m_transmitter->openFailureText());
        else
            verdict = sendAndRecord(events, sending);
    }

    m_view.setStatus("");
    m_view.showProgress(false);
    m_view.showVerdict(verdict);

    // The transmitter and the message stay until the send has returned.
    if (sending.valid())
        sending.get();
    // Opened last, closed first; the receiver's reset takes 600 ms.
    m_transmitter.reset();
    m_receiver.reset();
    m_message.reset();

    m_view.setStartTestEnabled(true);
    m_running = false;
    return 0;
}

Verdict LoopbackTest::sendAndRecord(EventList& events, std::future<int>& sending)
{
    m_view.setStatus("record on");
    m_receiver->recordOn(events);

    ArrivalWatch arrivals(*m_receiver);
    sending = std::async(std::launch::async, [this] { return sendThread(); });
    std::this_thread::sleep_for(1ms);

    const auto sendEnded = [&sending] { return sending.wait_for(0s) == std::future_status::ready; };
    // The progress loop below must not end before the send has begun. The
    // send thread says "begin transmitting" before it hands the message
    // over, so that this status follows it, never the other way round.
    while (!m_transmitter->isBusy() && !sendEnded())
        std::this_thread::sleep_for(1ms);
    m_view.setStatus("transmitting...");

    // The bar is full after 42 s, about the wire time of the message.
    for (int tick = 0; m_transmitter->isBusy(); ++tick) {
        m_view.setProgressPosition(tick * 100 / 42);
        std::this_thread::sleep_for(40ms);
    }

    m_view.setStatus("waiting for record off...");
    m_view.setProgressPosition(0);
    // The message may come back some time after the send ended, as a burst
    // from an interface that stores it: the first data is waited for as long
    // as data after the end of a reception is watched for.
    m_receiver->waitRecordOff(ZKMidiInterfaceReceiver::kLateDataWatchSeconds);
    const std::optional<double> roundTrip = arrivals.stop();
    // The send has ended (the port gave the message back); its outcome is known once it returns.
    sending.wait();

    m_view.setStatus("compare data");
    std::uint64_t recorded = 0;
    for (const midi::event& event : events)
        recorded += event.size();
    const Recording recording{events,
                              recorded + m_receiver->discardedBytes(),
                              m_receiver->discardedBytes(),
                              m_receiver->bytesWithoutStart(),
                              roundTrip,
                              m_transmitter->failureText(),
                              m_receiver->failureText(),
                              m_receiver->inputLost()};
    return judgeRecording(*m_message, recording);
}

int LoopbackTest::sendThread()
{
    m_view.setStatus("begin transmitting");
    m_transmitter->sendMessage(*m_message);
    return 0;
}

} // namespace loopwarden
