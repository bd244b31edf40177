#include "ports/layer/alsa/alsa_backend.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "midi/byte_rules.h"
#include "ports/layer/buffers/InputBufferQueue.h"
#include "ports/layer/buffers/PacedSysexSender.h"
#include "ports/layer/alsa/SequencerClient.h"
#include "ports/layer/alsa/alsa_lib_messages.h"

namespace portlayer {

namespace alsa {

namespace {

// How long midiInReset and midiInClose wait for the reader thread to give
// the buffers back: well inside the 600 ms that callers allow for it.
constexpr auto kBufferReturnLimit = std::chrono::milliseconds(500);

// Turns received events back into MIDI bytes, each message with its status.
snd_midi_event_t* makeDecoder()
{
    snd_midi_event_t* decoder = nullptr;
    if (snd_midi_event_new(16, &decoder) < 0)
        return nullptr;
    snd_midi_event_no_status(decoder, 1);
    return decoder;
}

// An open output port: our own sequencer port subscribed to the destination.
struct OutPort final : SysexSink {
    OutPort(SequencerClient& client, PortAddress destination, int ownPort, MidiOutProc callback, DWORD_PTR instance)
        : client(client), destination(std::move(destination)), ownPort(ownPort),
          sender(*this, [this, callback, instance](UINT message, DWORD_PTR param1) {
              if (callback)
                  callback(handle(), message, instance, param1, 0);
          })
    {}
    HMIDIOUT handle() { return reinterpret_cast<HMIDIOUT>(this); }
    void sendChunk(const std::uint8_t* data, std::size_t size) override { client.sendSysex(ownPort, data, size); }
    void flush() override { client.drainOutput(); }

    SequencerClient& client;
    const PortAddress destination;
    const int ownPort;
    PacedSysexSender sender; // last: its thread uses the fields above
};

// An open input port: our own sequencer port subscribed from the source.
struct InPort {
    InPort(PortAddress source, int ownPort, MidiInProc callback, DWORD_PTR instance, InputBufferQueue::Wake wake)
        : source(std::move(source)), ownPort(ownPort), callback(callback), instance(instance),
          buffers([this](UINT message, DWORD_PTR param1, DWORD_PTR param2) { notify(message, param1, param2); },
                  std::move(wake))
    {}
    HMIDIIN handle() { return reinterpret_cast<HMIDIIN>(this); }
    void notify(UINT message, DWORD_PTR param1, DWORD_PTR param2)
    {
        if (callback)
            callback(handle(), message, instance, param1, param2);
    }

    const PortAddress source;
    const int ownPort;
    const MidiInProc callback;
    const DWORD_PTR instance;
    InputBufferQueue buffers;
    // Under the backend's mutex: what the reader thread still has to do.
    bool openReportDue = true;
    bool closeDue = false;
};

class AlsaBackend final : public Backend {
public:
    explicit AlsaBackend(std::unique_ptr<SequencerClient> client);
    ~AlsaBackend() override;

    UINT outGetNumDevs() override;
    MMRESULT outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps) override;
    MMRESULT outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD) override;
    MMRESULT outShortMsg(HMIDIOUT handle, DWORD message) override;
    MMRESULT outPrepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outLongMsg(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outClose(HMIDIOUT handle) override;

    UINT inGetNumDevs() override;
    MMRESULT inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps) override;
    std::string outAddress(UINT deviceId) override { return addressOf(Direction::output, deviceId); }
    std::string inAddress(UINT deviceId) override { return addressOf(Direction::input, deviceId); }
    MMRESULT inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD) override;
    MMRESULT inPrepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inAddBuffer(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inStart(HMIDIIN handle) override;
    MMRESULT inReset(HMIDIIN handle) override;
    MMRESULT inUnprepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inClose(HMIDIIN handle) override;

private:
    // The port list of one direction, taken at first use and again at every
    // GetNumDevs, so that indexes stay put while a caller walks the list.
    bool portAt(Direction direction, UINT deviceId, PortAddress& port);
    std::string addressOf(Direction direction, UINT deviceId);
    template <typename Handle, typename Port, typename MakePort>
    MMRESULT openPort(Handle* handle, Direction direction, UINT deviceId, std::vector<std::unique_ptr<Port>>& ports,
                      MakePort makePort);
    OutPort* findOut(HMIDIOUT handle);
    InPort* findIn(HMIDIIN handle);
    bool onReaderThread() const { return std::this_thread::get_id() == m_reader.get_id(); }

    void wakeReader();
    void readerLoop();
    void serviceInPorts();
    std::vector<InPort*> openInPorts();
    bool readEvents();
    void dispatch(const snd_seq_event_t& event);

    const std::unique_ptr<SequencerClient> m_client;
    const int m_wakeFd;
    snd_midi_event_t* const m_decoder; // the reader thread's

    std::mutex m_mutex;
    std::condition_variable m_inPortClosed;
    std::vector<PortAddress> m_outputs;
    std::vector<PortAddress> m_inputs;
    bool m_outputsListed = false;
    bool m_inputsListed = false;
    std::vector<std::unique_ptr<OutPort>> m_outPorts;
    std::vector<std::unique_ptr<InPort>> m_inPorts; // removed only by the reader thread
    int m_portsOpened = 0;

    std::atomic<bool> m_stopping{false};
    std::thread m_reader; // last: it uses everything above
};

AlsaBackend::AlsaBackend(std::unique_ptr<SequencerClient> client)
    : m_client(std::move(client)), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_decoder(makeDecoder()),
      m_reader([this] { readerLoop(); })
{}

AlsaBackend::~AlsaBackend()
{
    std::vector<HMIDIOUT> outs;
    std::vector<HMIDIIN> ins;
    {
        std::lock_guard lock(m_mutex);
        for (auto& port : m_outPorts)
            outs.push_back(port->handle());
        for (auto& port : m_inPorts)
            ins.push_back(port->handle());
    }
    for (HMIDIOUT out : outs)
        outClose(out);
    for (HMIDIIN in : ins)
        inClose(in);
    m_stopping = true;
    wakeReader();
    m_reader.join();
    if (m_decoder)
        snd_midi_event_free(m_decoder);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

// --- port lists ---

UINT AlsaBackend::outGetNumDevs()
{
    auto ports = m_client->listPorts(Direction::output);
    std::lock_guard lock(m_mutex);
    m_outputs = std::move(ports);
    m_outputsListed = true;
    return static_cast<UINT>(m_outputs.size());
}

UINT AlsaBackend::inGetNumDevs()
{
    auto ports = m_client->listPorts(Direction::input);
    std::lock_guard lock(m_mutex);
    m_inputs = std::move(ports);
    m_inputsListed = true;
    return static_cast<UINT>(m_inputs.size());
}

bool AlsaBackend::portAt(Direction direction, UINT deviceId, PortAddress& port)
{
    bool listed;
    {
        std::lock_guard lock(m_mutex);
        listed = direction == Direction::output ? m_outputsListed : m_inputsListed;
    }
    if (!listed) {
        if (direction == Direction::output)
            outGetNumDevs();
        else
            inGetNumDevs();
    }
    std::lock_guard lock(m_mutex);
    const auto& ports = direction == Direction::output ? m_outputs : m_inputs;
    if (deviceId >= ports.size())
        return false;
    port = ports[deviceId];
    return true;
}

// "20:0", as aconnect and aplaymidi show and take a port.
std::string AlsaBackend::addressOf(Direction direction, UINT deviceId)
{
    PortAddress port;
    if (!portAt(direction, deviceId, port))
        return {};
    return std::to_string(port.client) + ":" + std::to_string(port.port);
}

MMRESULT AlsaBackend::outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps)
{
    PortAddress port;
    if (!portAt(Direction::output, deviceId, port))
        return MMSYSERR_BADDEVICEID;
    caps = MIDIOUTCAPSA{};
    caps.vDriverVersion = 0x0100;
    copyPortName(port.name, caps.szPname);
    caps.wTechnology = 1; // a MIDI hardware port, as far as callers can tell
    caps.wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps)
{
    PortAddress port;
    if (!portAt(Direction::input, deviceId, port))
        return MMSYSERR_BADDEVICEID;
    caps = MIDIINCAPSA{};
    caps.vDriverVersion = 0x0100;
    copyPortName(port.name, caps.szPname);
    return MMSYSERR_NOERROR;
}

// --- output ---

MMRESULT AlsaBackend::outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD)
{
    // The layer has checked the flags and passes no callback for CALLBACK_NULL.
    return openPort(handle, Direction::output, deviceId, m_outPorts, [&](const PortAddress& destination, int own) {
        return std::make_unique<OutPort>(*m_client, destination, own, callback, instance);
    });
}

// Creates our own port for the listed port `deviceId`, subscribes it and
// registers the open port that `makePort` builds around it. The lock is
// held throughout: events come in as soon as a subscription stands, so an
// input port is registered before the reader thread can see one for it.
template <typename Handle, typename Port, typename MakePort>
MMRESULT AlsaBackend::openPort(Handle* handle, Direction direction, UINT deviceId,
                               std::vector<std::unique_ptr<Port>>& ports, MakePort makePort)
{
    *handle = nullptr;
    PortAddress peer;
    if (!portAt(direction, deviceId, peer))
        return MMSYSERR_BADDEVICEID;
    std::lock_guard lock(m_mutex);
    const std::string name = (direction == Direction::input ? "input " : "output ") + std::to_string(m_portsOpened++);
    const int own = m_client->openPortTo(peer, direction, name);
    if (own < 0)
        return MMSYSERR_ALLOCATED;
    ports.push_back(makePort(peer, own));
    *handle = ports.back()->handle();
    return MMSYSERR_NOERROR;
}

OutPort* AlsaBackend::findOut(HMIDIOUT handle)
{
    std::lock_guard lock(m_mutex);
    for (auto& port : m_outPorts)
        if (port->handle() == handle)
            return port.get();
    return nullptr;
}

MMRESULT AlsaBackend::outShortMsg(HMIDIOUT handle, DWORD message)
{
    OutPort* port = findOut(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    // The status byte is the low byte, then data 1, then data 2.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
                                   static_cast<std::uint8_t>(message >> 16)};
    const std::size_t length = midi::shortMessageLength(bytes[0]);
    if (length == 0)
        return MMSYSERR_INVALPARAM;
    if (!m_client->sendShort(port->ownPort, bytes, length))
        return MMSYSERR_ERROR;
    port->sender.wireUsed(length);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::outPrepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    return findOut(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::outLongMsg(HMIDIOUT handle, MIDIHDR* header)
{
    OutPort* port = findOut(handle);
    return port ? port->sender.queue(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::outUnprepareHeader(HMIDIOUT handle, MIDIHDR*)
{
    return findOut(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::outClose(HMIDIOUT handle)
{
    std::unique_ptr<OutPort> port;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(m_outPorts.begin(), m_outPorts.end(),
                                  [handle](const auto& open) { return open->handle() == handle; });
        if (found == m_outPorts.end())
            return MMSYSERR_INVALHANDLE;
        // The sender thread cannot wait for itself to end.
        if ((*found)->sender.isSenderThread())
            return MMSYSERR_ERROR;
        port = std::move(*found);
        m_outPorts.erase(found);
    }
    port->sender.stop();
    m_client->closePortTo(port->ownPort, port->destination, Direction::output);
    return MMSYSERR_NOERROR;
}

// --- input ---

MMRESULT AlsaBackend::inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD)
{
    // The layer has checked the flags and passes no callback for CALLBACK_NULL.
    const auto makePort = [&](const PortAddress& source, int own) {
        return std::make_unique<InPort>(source, own, callback, instance, [this] { wakeReader(); });
    };
    const MMRESULT result = openPort(handle, Direction::input, deviceId, m_inPorts, makePort);
    if (result == MMSYSERR_NOERROR)
        wakeReader(); // for MIM_OPEN
    return result;
}

InPort* AlsaBackend::findIn(HMIDIIN handle)
{
    std::lock_guard lock(m_mutex);
    for (auto& port : m_inPorts)
        if (port->handle() == handle && !port->closeDue)
            return port.get();
    return nullptr;
}

MMRESULT AlsaBackend::inPrepareHeader(HMIDIIN handle, MIDIHDR*)
{
    return findIn(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::inAddBuffer(HMIDIIN handle, MIDIHDR* header)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    port->buffers.addBuffer(header);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inStart(HMIDIIN handle)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    port->buffers.start();
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inReset(HMIDIIN handle)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    const auto ticket = port->buffers.requestReset();
    // From inside a callback the reader thread carries the reset out right
    // after; anywhere else the buffers are back when this returns.
    if (!onReaderThread())
        port->buffers.waitForReset(ticket, kBufferReturnLimit);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inUnprepareHeader(HMIDIIN handle, MIDIHDR*)
{
    return findIn(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT AlsaBackend::inClose(HMIDIIN handle)
{
    InPort* port = findIn(handle);
    if (!port)
        return MMSYSERR_INVALHANDLE;
    m_client->closePortTo(port->ownPort, port->source, Direction::input);
    std::unique_lock lock(m_mutex);
    port->closeDue = true;
    wakeReader();
    // The reader thread gives the buffers back, reports MIM_CLOSE and
    // removes the port; it cannot wait for itself.
    if (!onReaderThread())
        m_inPortClosed.wait(lock, [&] {
            return std::none_of(m_inPorts.begin(), m_inPorts.end(),
                                [handle](const auto& open) { return open->handle() == handle; });
        });
    return MMSYSERR_NOERROR;
}

// --- the reader thread ---

void AlsaBackend::wakeReader()
{
    const std::uint64_t one = 1;
    if (write(m_wakeFd, &one, sizeof one) < 0 && errno != EAGAIN)
        std::perror("ALSA backend: wake-up");
}

void AlsaBackend::readerLoop()
{
    // The kernel gives our input no flow control: when its pool is full it
    // drops everything queued. Where the system allows it, the reader runs
    // before ordinary threads, so that a fast source cannot outrun it.
    sched_param realTime{};
    realTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);

    snd_seq_t* seq = m_client->inputHandle();
    const int seqFds = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> fds(1 + std::max(seqFds, 0));
    fds[0] = {m_wakeFd, POLLIN, 0};
    snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(fds.size() - 1), POLLIN);
    while (!m_stopping) {
        const bool polled = poll(fds.data(), fds.size(), -1) >= 0 || errno == EINTR;
        if (polled && (fds[0].revents & POLLIN)) {
            std::uint64_t count;
            if (read(m_wakeFd, &count, sizeof count) < 0 && errno != EAGAIN)
                std::perror("ALSA backend: wake-up");
        }
        serviceInPorts();
        // The thread keeps going whatever fails, for closing ports depends
        // on it; a pause keeps a lasting failure from taking all the CPU.
        if (!polled || !readEvents())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void AlsaBackend::serviceInPorts()
{
    for (InPort* port : openInPorts()) {
        bool reportOpen, close;
        {
            std::lock_guard lock(m_mutex);
            reportOpen = std::exchange(port->openReportDue, false);
            close = port->closeDue;
        }
        if (reportOpen)
            port->notify(MIM_OPEN, 0, 0);
        if (!close) {
            port->buffers.service();
            continue;
        }
        port->buffers.returnAll();
        port->notify(MIM_CLOSE, 0, 0);
        std::lock_guard lock(m_mutex);
        std::erase_if(m_inPorts, [port](const auto& open) { return open.get() == port; });
        m_inPortClosed.notify_all();
    }
}

// Only the reader thread removes input ports, so on that thread the
// pointers stay valid after the lock is gone.
std::vector<InPort*> AlsaBackend::openInPorts()
{
    std::lock_guard lock(m_mutex);
    std::vector<InPort*> ports;
    for (auto& port : m_inPorts)
        ports.push_back(port.get());
    return ports;
}

// Reads until nothing is left; false when the sequencer failed.
bool AlsaBackend::readEvents()
{
    snd_seq_t* seq = m_client->inputHandle();
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(seq, &event);
        if (result == -EAGAIN)
            return true;
        if (result == -ENOSPC) {
            // The kernel ran out of room for our input and dropped it all.
            for (InPort* port : openInPorts())
                port->buffers.inputLost();
            continue;
        }
        if (result < 0) {
            std::fprintf(stderr, "ALSA backend: input: %s\n", snd_strerror(result));
            return false;
        }
        if (event)
            dispatch(*event);
    }
}

void AlsaBackend::dispatch(const snd_seq_event_t& event)
{
    InPort* port = nullptr;
    {
        std::lock_guard lock(m_mutex);
        for (auto& open : m_inPorts)
            if (open->ownPort == event.dest.port && !open->closeDue)
                port = open.get();
    }
    if (!port)
        return;
    if (event.type == SND_SEQ_EVENT_SYSEX) {
        port->buffers.receiveSysex(static_cast<const std::uint8_t*>(event.data.ext.ptr), event.data.ext.len);
        return;
    }
    // Everything else that decodes to MIDI bytes is a short message.
    std::uint8_t bytes[3] = {};
    if (!m_decoder)
        return;
    snd_midi_event_reset_decode(m_decoder);
    const long length = snd_midi_event_decode(m_decoder, bytes, sizeof bytes, &event);
    if (length > 0)
        port->buffers.receiveShort(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
}

} // namespace
} // namespace alsa

std::unique_ptr<Backend> makeAlsaBackend(const char* clientName)
{
    alsa::silenceAlsaLibMessages();
    auto client = alsa::SequencerClient::open(clientName);
    if (!client)
        return nullptr;
    return std::make_unique<alsa::AlsaBackend>(std::move(client));
}

} // namespace portlayer
