/*
 * Owns one duplex, non-blocking sequencer handle and does the writing side of it: walking the
 * other clients' ports, creating our own ports with their subscriptions, and sending events. A
 * caller takes a PortAddress from listPorts, passes it to openPortTo, sends through the port
 * number that returns, and hands both to closePortTo at the end. Threads share the handle, so
 * these calls take m_writeMutex, which also covers the short-message encoder. Both kinds of send
 * end in writeEvent, which retries while the output pool is full.
 */
#include "ports/layer/alsa/SequencerClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace portlayer::alsa {

namespace {

// The kernel's largest client pools: the default input pool of 200 cells
// overflows (and the kernel then drops all queued input) within one dump.
constexpr int kPoolCells = 2000;
// Room for many events per read() of the reader thread.
constexpr std::size_t kInputBufferBytes = 256 * 1024;
// How long a write waits for room in our output pool before giving up.
constexpr auto kOutputPoolPatience = std::chrono::seconds(2);

// A subscription needs both bits of a pair: the plain one permits the transfer, the SUBS one lets
// another client set up the connection.
constexpr unsigned kReadableCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kWritableCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

} // namespace

std::unique_ptr<SequencerClient> SequencerClient::open(const char* clientName)
{
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, clientName && *clientName ? clientName : "portlayer");
    if (snd_seq_set_client_pool_input(seq, kPoolCells) < 0 || snd_seq_set_client_pool_output(seq, kPoolCells) < 0)
        std::fputs("ALSA: could not enlarge the sequencer pools\n", stderr);
    // This is alsa-lib's buffer in our process, separate from the kernel pool set above.
    snd_seq_set_input_buffer_size(seq, kInputBufferBytes);
    return std::unique_ptr<SequencerClient>(new SequencerClient(seq));
}

SequencerClient::SequencerClient(snd_seq_t* seq) : m_seq(seq), m_ownClient(snd_seq_client_id(seq))
{
    // If this fails m_encoder stays null: SysEx can still be sent, but sendShort returns false.
    snd_midi_event_new(16, &m_encoder);
}

SequencerClient::~SequencerClient()
{
    if (m_encoder)
        snd_midi_event_free(m_encoder);
    snd_seq_close(m_seq);
}

std::vector<PortAddress> SequencerClient::listPorts(Direction direction)
{
    const unsigned wanted = direction == Direction::input ? kReadableCaps : kWritableCaps;
    std::vector<PortAddress> ports;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);

    std::lock_guard lock(m_writeMutex);
    // The query returns the next client above the one set here, so -1 starts the walk before
    // client 0; the port walk below starts over the same way for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(m_seq, client) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client);
        if (clientId == SND_SEQ_CLIENT_SYSTEM || clientId == m_ownClient)
            continue;
        const int card = snd_seq_client_info_get_card(client);
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(m_seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            // All wanted bits must be present, not just one. For input, wanted is 1 + 32 = 33; a
            // port with only the read bit gives 1 & 33 = 1 and is skipped.
            if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            // VirMIDI ports belong to a card too, but they are software.
            const bool hardware = card >= 0 && (snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_HARDWARE);
            ports.push_back(
                {clientId, snd_seq_port_info_get_port(port), snd_seq_port_info_get_name(port), hardware ? card : -1});
        }
    }
    // The kernel answers in this order already; sorting keeps it so for sure.
    std::sort(ports.begin(), ports.end(), [](const PortAddress& a, const PortAddress& b) {
        // Client first, then port: 20:0, 20:1, 24:0. Positions in this list become the device ids
        // callers use, so the order must not vary between calls.
        return a.client != b.client ? a.client < b.client : a.port < b.port;
    });
    return ports;
}

// The capabilities are seen from the other side: for input the peer writes into our port, so it
// needs CAP_WRITE, and for output CAP_READ. On failure nothing is left behind, as a port that
// could not be subscribed is deleted before -1 is returned.
int SequencerClient::openPortTo(const PortAddress& peer, Direction direction, const std::string& name)
{
    // Our ports are not subscribable by others: they belong to one open handle.
    const unsigned caps = direction == Direction::input ? SND_SEQ_PORT_CAP_WRITE : SND_SEQ_PORT_CAP_READ;
    std::lock_guard lock(m_writeMutex);
    const int own = snd_seq_create_simple_port(m_seq, name.c_str(), caps,
                                               SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (own < 0)
        return -1;
    const int subscribed = direction == Direction::input ? snd_seq_connect_from(m_seq, own, peer.client, peer.port)
                                                         : snd_seq_connect_to(m_seq, own, peer.client, peer.port);
    if (subscribed < 0) {
        std::fprintf(stderr, "ALSA: cannot subscribe to %d:%d: %s\n", peer.client, peer.port, snd_strerror(subscribed));
        snd_seq_delete_simple_port(m_seq, own);
        return -1;
    }
    return own;
}

// Takes the same peer and direction as openPortTo did. The results are ignored because the peer
// may have left already, taking the subscription with it; our own port still has to be deleted.
void SequencerClient::closePortTo(int ownPort, const PortAddress& peer, Direction direction)
{
    std::lock_guard lock(m_writeMutex);
    if (direction == Direction::input)
        snd_seq_disconnect_from(m_seq, ownPort, peer.client, peer.port);
    else
        snd_seq_disconnect_to(m_seq, ownPort, peer.client, peer.port);
    snd_seq_delete_simple_port(m_seq, ownPort);
}

// The event only points at `data`, so the bytes must stay valid until this returns. It is
// addressed to the port's subscribers, which openPortTo made just the one peer, and bypasses the
// queues so that it is delivered without scheduling.
bool SequencerClient::sendSysex(int ownPort, const std::uint8_t* data, std::size_t size)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, ownPort);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_ev_set_sysex(&event, static_cast<unsigned>(size), const_cast<std::uint8_t*>(data));
    std::lock_guard lock(m_writeMutex);
    return writeEvent(event);
}

bool SequencerClient::sendShort(int ownPort, const std::uint8_t* bytes, std::size_t size)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    std::lock_guard lock(m_writeMutex);
    if (!m_encoder)
        return false;
    // Drops any partial message or running status from an earlier call, so each call must bring
    // its own status byte.
    snd_midi_event_reset_encode(m_encoder);
    // The encoder stops at the first complete message. 90 3C 40 yields a note-on; 90 3C alone is
    // consumed without an error but leaves the type at NONE, hence the second test.
    if (snd_midi_event_encode(m_encoder, bytes, static_cast<long>(size), &event) <= 0 ||
        event.type == SND_SEQ_EVENT_NONE)
        return false;
    snd_seq_ev_set_source(&event, ownPort);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    return writeEvent(event);
}

// The port has no SUBS_WRITE, so other clients cannot subscribe to it. The events arrive on the
// shared handle among the MIDI input, and the returned number tells the two apart.
int SequencerClient::subscribeAnnouncements()
{
    std::lock_guard lock(m_writeMutex);
    const int own =
        snd_seq_create_simple_port(m_seq, "announcements", SND_SEQ_PORT_CAP_WRITE, SND_SEQ_PORT_TYPE_APPLICATION);
    if (own < 0)
        return -1;
    const int subscribed = snd_seq_connect_from(m_seq, own, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (subscribed < 0) {
        std::fprintf(stderr, "ALSA: cannot follow the system announcements: %s\n", snd_strerror(subscribed));
        snd_seq_delete_simple_port(m_seq, own);
        return -1;
    }
    return own;
}

void SequencerClient::drainOutput()
{
    std::lock_guard lock(m_writeMutex);
    snd_seq_drain_output(m_seq);
}

// Called with m_writeMutex held. The handle is non-blocking, so a full
// output pool answers -EAGAIN: wait a little for the kernel to pass cells on.
bool SequencerClient::writeEvent(snd_seq_event_t& event)
{
    // A steady clock keeps the limit independent of changes to the system time. The caller's lock
    // is held through the wait, so other writes and port changes can be held up for about two
    // seconds.
    const auto giveUp = std::chrono::steady_clock::now() + kOutputPoolPatience;
    for (;;) {
        const int result = snd_seq_event_output_direct(m_seq, &event);
        if (result >= 0)
            return true;
        // Only a full pool is worth retrying; any other error ends the attempt at once.
        if (result != -EAGAIN || std::chrono::steady_clock::now() > giveUp) {
            std::fprintf(stderr, "ALSA: event not sent: %s\n", snd_strerror(result));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace portlayer::alsa
