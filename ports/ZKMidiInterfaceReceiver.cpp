#include "ports/ZKMidiInterfaceReceiver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "diagnostics/DebugChannel.h"
#include "ports/port_texts.h"

using namespace portlayer;
using diagnostics::debug;

namespace {

// The record buffers, shared by every receiver of the process.
std::uint8_t g_recordBuffers[ZKMidiInterfaceReceiver::kRecordBufferCount][ZKMidiInterfaceReceiver::kRecordBufferSize];

void pauseMs(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

ZKMidiInterfaceReceiver::ZKMidiInterfaceReceiver(std::uint16_t portIndex)
{
    m_openResult = midiInOpen(&m_port, portIndex, reinterpret_cast<DWORD_PTR>(&midiReceptionEntry),
                              reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION | MIDI_IO_STATUS);
    if (m_openResult != MMSYSERR_NOERROR)
        m_port = nullptr;
    for (int i = 0; i < kRecordBufferCount; ++i) {
        m_recordHeaders[i].lpData = g_recordBuffers[i];
        m_recordHeaders[i].dwBufferLength = kRecordBufferSize;
        m_recordHeaders[i].dwFlags = 0;
    }
    m_target = nullptr;
    m_newMessage = false;
    m_received = false;
}

ZKMidiInterfaceReceiver::~ZKMidiInterfaceReceiver()
{
    m_stopping = true;
    m_closing = true;
    midiInReset(m_port);
    pauseMs(600);
    midiInClose(m_port);
    diagnostics::flushDebug();
}

std::string ZKMidiInterfaceReceiver::openFailureText() const
{
    return inputErrorText(m_openResult);
}

std::string ZKMidiInterfaceReceiver::recordingNote() const
{
    return m_port != nullptr ? portlayer::midiInGetNote(m_port) : std::string();
}

bool ZKMidiInterfaceReceiver::check(MMRESULT result, const char* call)
{
    if (result == MMSYSERR_NOERROR)
        return true;
    if (result == MMSYSERR_NODRIVER)
        m_portGone = true;
    MMRESULT none = MMSYSERR_NOERROR;
    if (m_failure.compare_exchange_strong(none, result)) {
        m_failedCall = call;
        m_failed = true;
    }
    return false;
}

std::string ZKMidiInterfaceReceiver::failureText() const
{
    if (!m_failed.load() && !m_portGone.load())
        return {};
    // Every byte that came was appended or thrown away by now.
    const std::uint64_t came = m_appendedBytes.load() + m_discardedBytes.load();
    if (m_portGone.load())
        return came == 0 ? "The input port went away before any data came in."
                         : "The input port went away after " + groupedNumber(came) + " bytes had come in.";
    return "The input port failed after " + groupedNumber(came) + " bytes had come in (" + m_failedCall.load() +
           "): " + inputErrorText(m_failure.load());
}

MMRESULT ZKMidiInterfaceReceiver::recordOn(EventList& target)
{
    m_target = &target;
    target.clear();
    m_stopping = false;
    m_appendedBytes = 0;
    m_highestReported = 0;
    m_discardedBytes = 0;
    m_bytesWithoutStart = 0;
    m_inputLost = false;
    m_ended = false;
    m_lateData = false;
    m_pendingBytes = 0;
    m_assembler.dropUnfinished();
    for (int i = 0; i < kRecordBufferCount; ++i) {
        m_recordHeaders[i].dwFlags = 0;
        if (check(midiInPrepareHeader(m_port, &m_recordHeaders[i], MIDIHDR_SIZE), "midiInPrepareHeader"))
            queueBuffer(i);
    }
    m_received = false;
    pauseMs(600);
    const MMRESULT started = midiInStart(m_port);
    check(started, "midiInStart");
    return started;
}

void ZKMidiInterfaceReceiver::queueBuffer(int index)
{
    // Marked after the port has taken it, when its count is back at 0.
    if (check(midiInAddBuffer(m_port, &m_recordHeaders[index], MIDIHDR_SIZE), "midiInAddBuffer"))
        m_queued[index] = true;
}

std::uint64_t ZKMidiInterfaceReceiver::queuedCounts() const
{
    std::uint64_t sum = 0;
    for (const MIDIHDR& header : m_recordHeaders)
        sum += header.dwBytesRecorded;
    return sum;
}

bool ZKMidiInterfaceReceiver::hasReceived() const
{
    return m_received || queuedCounts() != 0;
}

bool ZKMidiInterfaceReceiver::isReceiving()
{
    return dataMovedWithin(m_quietWindow);
}

bool ZKMidiInterfaceReceiver::dataMovedWithin(std::chrono::milliseconds window)
{
    m_newMessage = false;
    const std::uint64_t before = queuedCounts();
    std::this_thread::sleep_for(window);
    return queuedCounts() != before || m_newMessage;
}

bool ZKMidiInterfaceReceiver::waitRecordOff(std::uint16_t timeoutSeconds)
{
    const unsigned checks = timeoutSeconds * 100u + 1;
    bool received = false;
    // A port that went away sends nothing more: the wait ends.
    for (unsigned check = 0; check < checks && !received; ++check) {
        if (check > 0) {
            if (m_portGone)
                break;
            pauseMs(10);
        }
        received = hasReceived();
    }
    if (!received) {
        resetInput();
        return false;
    }
    while (isReceiving())
        pauseMs(300);
    watchForLateData();
    resetInput();
    return true;
}

// The data has stopped and the list is complete. Input goes on, so that
// what a sender still sends after a pause is seen and counted, not lost in
// a port that is being reset: until kLateDataWatch has passed with nothing
// more (a port that went away sends nothing more).
void ZKMidiInterfaceReceiver::watchForLateData()
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kLook{100};
    m_ended = true;
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < kLateDataWatch && !m_portGone) {
        if (dataMovedWithin(kLook)) {
            m_lateData = true;
            quietSince = Clock::now();
        }
    }
}

void ZKMidiInterfaceReceiver::resetInput()
{
    m_stopping = true;
    // A port that went away has given its buffers back already.
    if (!m_portGone)
        check(midiInReset(m_port), "midiInReset");
    pauseMs(600);
    diagnostics::flushDebug();
}

std::uint64_t ZKMidiInterfaceReceiver::bytesReceived() const
{
    std::uint64_t total = m_appendedBytes + m_pendingBytes;
    for (int i = 0; i < kRecordBufferCount; ++i)
        if (m_queued[i])
            total += m_recordHeaders[i].dwBytesRecorded;
    // While a buffer changes hands its bytes are briefly in neither count;
    // the highest total seen keeps a progress line from stepping back.
    std::uint64_t highest = m_highestReported;
    while (total > highest && !m_highestReported.compare_exchange_weak(highest, total)) {}
    return std::max(total, highest);
}

int ZKMidiInterfaceReceiver::headerIndex(const MIDIHDR* header) const
{
    for (int i = 0; i < kRecordBufferCount; ++i)
        if (header == &m_recordHeaders[i])
            return i;
    return -1;
}

void ZKMidiInterfaceReceiver::takeBack(MIDIHDR* header)
{
    const DWORD count = header->dwBytesRecorded;
    debug("MIM_LONGDATA:\n\t\t\trecordedBytes: " + std::to_string(count) + "\n");
    const int index = headerIndex(header);
    if (index < 0)
        return;
    m_queued[index] = false;

    if (count == 0) {
        // How buffers come back from a reset; a message that spanned the
        // buffers before is cut.
        debug("\t\t\tno add!\n");
        if (m_stopping)
            m_discardedBytes += m_assembler.dropUnfinished();
        m_pendingBytes = m_assembler.pendingBytes();
        check(midiInUnprepareHeader(m_port, header, MIDIHDR_SIZE), "midiInUnprepareHeader");
        return;
    }

    const SysexAssembler::Outcome outcome = m_assembler.take(header->lpData, count, count == header->dwBufferLength);
    m_discardedBytes += outcome.discarded;
    m_bytesWithoutStart += outcome.withoutStart;
    if (outcome.messageDone) {
        const std::vector<std::uint8_t>& message = m_assembler.message();
        if (m_target != nullptr && !m_ended) {
            m_target->emplace_back(message.begin(), message.end());
            m_appendedBytes += message.size();
        } else {
            m_discardedBytes += message.size();
        }
    }
    // Data after the end of the data was found (a buffer cut by the reset
    // held it before).
    if (m_ended && !m_stopping)
        m_lateData = true;
    if (m_stopping)
        m_discardedBytes += m_assembler.dropUnfinished();
    m_pendingBytes = m_assembler.pendingBytes();
    m_received = true;
    m_newMessage = true;
    // At once, so that a burst of messages always finds a buffer; a buffer
    // that comes back while input stops stays out until the next recordOn.
    if (!m_stopping)
        queueBuffer(index);
}

void ZKMidiInterfaceReceiver::MidiReception(HMIDIIN, UINT message, DWORD_PTR param1, DWORD_PTR)
{
    switch (message) {
    // On the callback thread: the texts are only queued.
    case MIM_OPEN: debug("MIM_OPEN:\n"); break;
    case MIM_CLOSE:
        debug("MIM_CLOSE:\n");
        // Not our own close: the port went away.
        if (!m_closing)
            m_portGone = true;
        break;
    case MIM_DATA:
        // Short messages and real-time bytes are not recorded.
        break;
    case MIM_LONGDATA: takeBack(reinterpret_cast<MIDIHDR*>(param1)); break;
    case MIM_ERROR:
        debug("MIM_ERROR\n");
        m_inputLost = true;
        break;
    case MIM_LONGERROR: {
        debug("MIM_LONGERROR:\n");
        // The message in this buffer lost bytes on the way in: it is
        // discarded like a cut one, and the buffer goes back into the queue,
        // so that the rest of the dump is still recorded.
        m_inputLost = true;
        const auto* header = reinterpret_cast<MIDIHDR*>(param1);
        const int index = headerIndex(header);
        if (index >= 0) {
            m_queued[index] = false;
            m_discardedBytes += m_assembler.dropUnfinished() + header->dwBytesRecorded;
            m_pendingBytes = 0;
            m_received = true;
            m_newMessage = true;
            if (!m_stopping)
                queueBuffer(index);
        }
        break;
    }
    case MIM_MOREDATA: debug("MIM_MOREDATA:\n"); break;
    default: debug("DEFAULT: " + hexText(message) + " !!!\n"); break;
    }
}

void ZKMidiInterfaceReceiver::midiReceptionEntry(HMIDIIN port, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                                 DWORD_PTR param2)
{
    reinterpret_cast<ZKMidiInterfaceReceiver*>(instance)->MidiReception(port, message, param1, param2);
}
