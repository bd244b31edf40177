/*
 * Pushes SysEx messages out through one MIDI output port, one at a time, and blocks until each has
 * left. Both public sends count the bytes asked for and then hand each message to sendOne, which
 * prepares the one shared header, waits the event's pause, queues the message and polls until the
 * port releases it. The port's callback runs beside this and tells the sender through atomics and
 * a condition variable that the port has closed. The first failure sticks: m_failed is never
 * cleared, so later sends return false without touching the port.
 */
#include "ports/ZKMidiInterfaceTransmitter.h"

#include <chrono>
#include <thread>

#include "diagnostics/DebugChannel.h"
#include "ports/port_texts.h"

using namespace portlayer;
using diagnostics::debug;

namespace {

void pauseMs(std::uint64_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Control Change 123 (All Notes Off), value 0, packed status byte lowest.
constexpr DWORD allNotesOff(unsigned channel)
{
    // Channel 2, counted from 0, gives 0x7BB2: status B2 in the low byte, then controller 7B, then
    // value 00.
    return 0x7BB0u | channel;
}

// How long a port that gave a message back short may take to report that
// it went away (it sends MOM_CLOSE right after MOM_DONE).
constexpr std::chrono::milliseconds kGoneReportWait{1000};

} // namespace

ZKMidiInterfaceTransmitter::ZKMidiInterfaceTransmitter(std::uint16_t portIndex)
{
    m_openResult = midiOutOpen(&m_port, portIndex, reinterpret_cast<DWORD_PTR>(&midiCompletionEntry),
                               reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (m_openResult != MMSYSERR_NOERROR)
        m_port = nullptr;
    m_busy = false;
    pauseMs(600);
    // All sixteen channels, then channel 1 once more.
    if (m_port != nullptr) {
        bool silenced = true;
        for (unsigned channel = 0; channel < 16 && silenced; ++channel)
            silenced = check(midiOutShortMsg(m_port, allNotesOff(channel)), "midiOutShortMsg");
        if (silenced)
            check(midiOutShortMsg(m_port, allNotesOff(0)), "midiOutShortMsg");
    }
    pauseMs(600);
}

ZKMidiInterfaceTransmitter::~ZKMidiInterfaceTransmitter()
{
    m_closing = true;
    midiOutClose(m_port);
    diagnostics::flushDebug();
}

std::string ZKMidiInterfaceTransmitter::openFailureText() const
{
    return outputErrorText(m_openResult);
}

namespace {

std::uint64_t byteCount(const EventList& events)
{
    std::uint64_t total = 0;
    for (const midi::event& event : events)
        total += event.size();
    return total;
}

} // namespace

void ZKMidiInterfaceTransmitter::announceTotal(const EventList& events)
{
    // Replaces the earlier announcement, while m_bytesAsked grows with each send. bytesToSend
    // takes the larger, so after announcing 131,078 bytes, a first send of 21,042 still reports
    // 131,078.
    m_bytesAnnounced = byteCount(events);
}

bool ZKMidiInterfaceTransmitter::sendEvents(const EventList& events)
{
    beginSend(byteCount(events));
    bool going = !m_failed;
    for (auto event = events.begin(); going && event != events.end(); ++event)
        going = sendOne(event->data(), event->size(), event->offset());
    // Needed for the failure paths: sendOne returns early with m_busy still set.
    m_busy = false;
    diagnostics::flushDebug();
    return going;
}

bool ZKMidiInterfaceTransmitter::sendMessage(const buffer& message)
{
    beginSend(message.size());
    const bool whole = !m_failed && sendOne(message.data(), message.size(), 0);
    m_busy = false;
    diagnostics::flushDebug();
    return whole;
}

bool ZKMidiInterfaceTransmitter::check(MMRESULT result, const char* call)
{
    if (result == MMSYSERR_NOERROR)
        return true;
    if (result == MMSYSERR_NODRIVER)
        m_portGone = true;
    // Later failures leave the first call and result in place. m_failed is written last, so a
    // thread that sees it true also sees both.
    if (!m_failed) {
        m_failedCall = call;
        m_failure = result;
        m_failed = true;
    }
    return false;
}

bool ZKMidiInterfaceTransmitter::sendOne(const std::uint8_t* bytes, std::size_t count, std::uint16_t pauseSeconds)
{
    // The port only reads the bytes; the header type is shared with input.
    m_sendHeader.lpData = const_cast<std::uint8_t*>(bytes);
    m_sendHeader.dwBufferLength = static_cast<DWORD>(count);
    m_sendHeader.dwBytesRecorded = 0;
    m_sendHeader.dwFlags = 0;
    m_busy = true;
    if (!check(midiOutPrepareHeader(m_port, &m_sendHeader, MIDIHDR_SIZE), "midiOutPrepareHeader"))
        return false;
    pauseMs(std::uint64_t{pauseSeconds} * 1000);
    if (!check(midiOutLongMsg(m_port, &m_sendHeader, MIDIHDR_SIZE), "midiOutLongMsg")) {
        // The result is ignored, since the failed midiOutLongMsg is already noted. The header must
        // still be released before its next use.
        midiOutUnprepareHeader(m_port, &m_sendHeader, MIDIHDR_SIZE);
        return false;
    }
    pauseMs(1);
    // A port that sends in the background holds the header until the bytes
    // are on the wire: a third of a millisecond per byte.
    MMRESULT released;
    while ((released = midiOutUnprepareHeader(m_port, &m_sendHeader, MIDIHDR_SIZE)) == MIDIERR_STILLPLAYING) {
        debug("midiOutLongMsg() - Asynchron!!!\n");
        // A MIDI byte takes 320 microseconds on the wire, so 3,000 bytes need 960 ms and the wait
        // is 1,000 ms.
        waitBeforeRetry(std::chrono::milliseconds(count / 3));
    }
    if (!check(released, "midiOutUnprepareHeader"))
        return false;
    // A message that came back whole has every byte counted as gone.
    const DWORD gone = std::min<DWORD>(m_sendHeader.dwBytesRecorded, m_sendHeader.dwBufferLength);
    // A short count is added too, so that failureText can tell how far a cut message got.
    m_bytesSent += gone;
    if (gone == m_sendHeader.dwBufferLength && !m_portGone)
        return true;
    {
        std::unique_lock lock(m_mutex);
        // Returns at once if the port is already known to be gone. Waiting lets failureText say
        // that the port went away, not merely that it stopped sending.
        m_reported.wait_for(lock, kGoneReportWait, [this] { return m_portGone.load(); });
    }
    if (!m_failed) {
        m_messageCut = true;
        m_failed = true;
    }
    return false;
}

void ZKMidiInterfaceTransmitter::waitBeforeRetry(std::chrono::milliseconds pause)
{
    std::unique_lock lock(m_mutex);
    m_reported.wait_for(lock, pause, [this] { return m_portGone.load(); });
}

std::string ZKMidiInterfaceTransmitter::failureText() const
{
    if (!m_failed)
        return {};
    const std::string howFar = groupedNumber(m_bytesSent) + " of " + groupedNumber(bytesToSend()) + " bytes";
    // Tested before m_messageCut because both are set when a port leaves in the middle of a
    // message.
    if (m_portGone)
        return "The output port went away after " + howFar + ".";
    if (m_messageCut)
        return "The output port stopped sending after " + howFar + ".";
    return "The output port failed after " + howFar + " (" + m_failedCall + "): " + outputErrorText(m_failure);
}

void ZKMidiInterfaceTransmitter::MidiCompletion(HMIDIOUT, UINT message, DWORD_PTR, DWORD_PTR)
{
    // On the callback thread: the texts are only queued.
    debug("\t\t\tMidiCompletion - ");
    switch (message) {
    case MOM_OPEN: debug("MOM_OPEN:\n"); break;
    case MOM_CLOSE:
        debug("MOM_CLOSE:\n");
        if (!m_closing) {
            // Not our own close: the port went away.
            std::lock_guard lock(m_mutex);
            // Changed under the mutex, so the notification cannot fall between a waiter's test of
            // m_portGone and its sleep.
            m_portGone = true;
            m_busy = false;
            m_reported.notify_all();
        }
        break;
    case MOM_DONE:
        debug("MOM_DONE:\n");
        // Only the busy display depends on this; sendOne goes by the result of
        // midiOutUnprepareHeader.
        m_busy = false;
        break;
    default: debug("DEFAULT: " + hexText(message) + " !!!\n"); break;
    }
}

void ZKMidiInterfaceTransmitter::midiCompletionEntry(HMIDIOUT port, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                                     DWORD_PTR param2)
{
    reinterpret_cast<ZKMidiInterfaceTransmitter*>(instance)->MidiCompletion(port, message, param1, param2);
}
