#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "ports/layer/alsa/AlsaBackend.h"

namespace portlayer::alsa {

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

    std::vector<PolledRaw> raws;
    while (!m_stopping) {
        const std::vector<pollfd> fds = pollSet(raws);
        std::vector<pollfd> polledFds = fds;
        const bool polled = poll(polledFds.data(), polledFds.size(), -1) >= 0 || errno == EINTR;
        if (polled && (polledFds[0].revents & POLLIN)) {
            std::uint64_t count;
            if (read(m_wakeFd, &count, sizeof count) < 0 && errno != EAGAIN)
                std::perror("ALSA backend: wake-up");
        }
        readRawPorts(polledFds, raws);
        serviceInPorts();
        // The thread keeps going whatever fails, for closing ports depends
        // on it; a pause keeps a lasting failure from taking all the CPU.
        if (!polled || !readEvents())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The wake-up first, then the sequencer's descriptors, then those of the
// raw MIDI inputs still open.
std::vector<pollfd> AlsaBackend::pollSet(std::vector<PolledRaw>& raws)
{
    snd_seq_t* seq = m_client->inputHandle();
    const int seqFds = std::max(snd_seq_poll_descriptors_count(seq, POLLIN), 0);
    std::vector<pollfd> fds(1 + static_cast<std::size_t>(seqFds));
    fds[0] = {m_wakeFd, POLLIN, 0};
    snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(seqFds), POLLIN);
    raws.clear();
    for (InPort* port : openInPorts()) {
        if (!port->raw)
            continue;
        const std::size_t first = fds.size();
        port->raw->addPollDescriptors(fds);
        raws.push_back({port, first, fds.size() - first});
    }
    return fds;
}

void AlsaBackend::readRawPorts(const std::vector<pollfd>& fds, const std::vector<PolledRaw>& raws)
{
    for (const PolledRaw& polled : raws) {
        const auto first = fds.begin() + static_cast<std::ptrdiff_t>(polled.first);
        const bool failed = std::any_of(first, first + static_cast<std::ptrdiff_t>(polled.count),
                                        [](const pollfd& fd) { return fd.revents & (POLLERR | POLLHUP | POLLNVAL); });
        if (failed || !polled.port->raw->readAvailable(polled.port->buffers)) {
            std::lock_guard lock(m_mutex);
            polled.port->goneDue = true;
        }
    }
}

void AlsaBackend::serviceInPorts()
{
    for (InPort* port : openInPorts()) {
        bool reportOpen, close, leave;
        {
            std::lock_guard lock(m_mutex);
            reportOpen = std::exchange(port->openReportDue, false);
            close = port->closeDue;
            leave = std::exchange(port->goneDue, false) && !port->gone;
        }
        if (reportOpen)
            port->notify(MIM_OPEN, 0, 0);
        // A port that went away, or is being closed, gives its buffers back
        // and reports MIM_CLOSE, once.
        if ((leave || close) && !port->gone) {
            port->raw.reset();
            port->buffers.returnAll();
            port->gone = true;
            port->notify(MIM_CLOSE, 0, 0);
        }
        if (!close) {
            if (!port->gone)
                port->buffers.service();
            continue;
        }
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
                if (!port->raw)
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
    if (event.source.client == SND_SEQ_CLIENT_SYSTEM) {
        if (event.type == SND_SEQ_EVENT_CLIENT_EXIT)
            peerLeft(event.data.addr.client, -1);
        else if (event.type == SND_SEQ_EVENT_PORT_EXIT)
            peerLeft(event.data.addr.client, event.data.addr.port);
        return;
    }
    InPort* port = nullptr;
    {
        std::lock_guard lock(m_mutex);
        for (auto& open : m_inPorts)
            if (open->ownPort >= 0 && open->ownPort == event.dest.port && !open->closeDue && !open->gone)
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

void AlsaBackend::peerLeft(int client, int port)
{
    const auto isPeer = [&](const PortAddress& peer) {
        return peer.client == client && (port < 0 || peer.port == port);
    };
    bool inputLeft = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& open : m_outPorts)
            if (isPeer(open->destination))
                open->sender.portGone();
        for (auto& open : m_inPorts)
            if (isPeer(open->source) && !open->gone) {
                open->goneDue = true;
                inputLeft = true;
            }
    }
    if (inputLeft)
        serviceInPorts(); // on this thread, now
}

} // namespace portlayer::alsa
