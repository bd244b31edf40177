/*
 * Wraps the simulated ports and plays a dump into input 0 from a thread of its own. Calls that
 * open, start, reset or close an input are passed on, and on the way they keep the handle of input
 * 0 in m_listener and set or clear m_due, the time the dump is to begin. The player thread sleeps
 * until that time and then injects the bytes. m_mutex guards these fields and is not held during
 * calls into the ports, which have a lock of their own.
 */
#include "ports/layer/simulated/SimulatedInstrument.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace portlayer::simulated {

namespace {

constexpr unsigned kInstrumentPort = 0;

std::atomic<SimulatedInstrument*> g_installed{nullptr}; // set once, by installInstrument

} // namespace

SimulatedInstrument::SimulatedInstrument(std::vector<std::uint8_t> dump, std::chrono::milliseconds delay)
    : m_dump(std::move(dump)), m_delay(delay)
{
    // The loopback's two ports without its cable: what leaves the output
    // reaches the instrument, which the output's record of sent messages
    // stands for.
    Setup setup = loopbackSetup();
    setup.cables.clear();
    m_ports.configure(setup);
    // The thread starts only once the ports are configured, as play() uses them.
    m_player = std::thread([this] { play(); });
}

SimulatedInstrument::~SimulatedInstrument()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so that play() cannot check the flag, miss the wake and then sleep
        // on.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_player.join();
}

std::vector<std::vector<std::uint8_t>> SimulatedInstrument::takeReceived()
{
    const std::vector<std::vector<std::uint8_t>> sent = m_ports.sentMessages(kInstrumentPort);
    std::vector<std::vector<std::uint8_t>> sysex;
    for (std::size_t i = m_messagesTaken; i < sent.size(); ++i) {
        if (!sent[i].empty() && sent[i][0] == 0xF0)
            sysex.push_back(sent[i]);
    }
    // Messages other than SysEx are skipped but count as taken: with 5 sent and 3 taken before,
    // the loop looks at indexes 3 and 4, and the next call begins at 5.
    m_messagesTaken = sent.size();
    return sysex;
}

MMRESULT SimulatedInstrument::inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance,
                                     DWORD flags)
{
    const MMRESULT result = m_ports.inOpen(handle, deviceId, callback, instance, flags);
    if (result == MMSYSERR_NOERROR && deviceId == kInstrumentPort) {
        std::lock_guard lock(m_mutex);
        m_listener = *handle;
    }
    return result;
}

MMRESULT SimulatedInstrument::inStart(HMIDIIN handle)
{
    const MMRESULT result = m_ports.inStart(handle);
    if (result == MMSYSERR_NOERROR) {
        std::lock_guard lock(m_mutex);
        if (handle == m_listener && m_listener != nullptr)
            m_due = Clock::now() + m_delay;
    }
    m_wake.notify_all();
    return result;
}

MMRESULT SimulatedInstrument::inReset(HMIDIIN handle)
{
    {
        // A reset before the dump began: the user gave up waiting.
        std::lock_guard lock(m_mutex);
        if (handle == m_listener)
            m_due.reset();
    }
    return m_ports.inReset(handle);
}

MMRESULT SimulatedInstrument::inClose(HMIDIIN handle)
{
    {
        std::lock_guard lock(m_mutex);
        if (handle == m_listener) {
            m_listener = nullptr;
            m_due.reset();
        }
    }
    // Called without m_mutex, because closing waits for callbacks, and one that calls back into
    // this class may need it.
    return m_ports.inClose(handle);
}

void SimulatedInstrument::play()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_due) {
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point due = *m_due;
        if (m_wake.wait_until(lock, due) == std::cv_status::no_timeout)
            continue; // woken: look again at what is due
        // inReset and inClose clear m_due without waking this thread, so the wait can run out with
        // nothing due any more.
        if (m_due && Clock::now() >= *m_due) {
            m_due.reset();
            lock.unlock();
            m_ports.inject(kInstrumentPort, m_dump, kWireBytesPerSecond);
            lock.lock();
        }
    }
}

SimulatedInstrument& installInstrument(std::vector<std::uint8_t> dump)
{
    // The initialiser runs once, even when several threads call; the dump of a later call is
    // ignored.
    static SimulatedInstrument* const installed = [&dump] {
        auto instrument = std::make_unique<SimulatedInstrument>(std::move(dump));
        SimulatedInstrument* raw = instrument.get();
        if (!installBackend(std::move(instrument))) {
            std::fprintf(stderr, "simulated instrument: another MIDI backend was chosen before\n");
            std::abort();
        }
        g_installed = raw;
        return raw;
    }();
    return *installed;
}

SimulatedInstrument* installedInstrument()
{
    return g_installed;
}

} // namespace portlayer::simulated
