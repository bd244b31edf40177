#pragma once

// The process's one client of the ALSA sequencer: opening, the port list of
// the other clients, our own ports and their subscriptions, and writing
// events. Reading is left to the one thread that owns the input side.

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ports/layer/port_name.h"

namespace portlayer::alsa {

// A port of another client, as the lists show it.
struct PortAddress {
    int client = 0;
    int port = 0;
    std::string name;
    // A port of a sound card's MIDI interface (not a program's, not Midi
    // Through): the card's number, else -1.
    int hardwareCard = -1;
};

enum class Direction { input, output };

class SequencerClient {
public:
    // Opens the sequencer, duplex and non-blocking, and names the client.
    // Returns null when there is no sequencer.
    static std::unique_ptr<SequencerClient> open(const char* clientName);
    ~SequencerClient();
    SequencerClient(const SequencerClient&) = delete;
    SequencerClient& operator=(const SequencerClient&) = delete;

    // The subscribable ports of the other clients (not System, not us)
    // that we can read from (input) or write to (output), by (client, port).
    std::vector<PortAddress> listPorts(Direction direction);

    // Creates one of our own ports and subscribes it to `peer`: from it for
    // input, to it for output. Returns the port number, or -1.
    int openPortTo(const PortAddress& peer, Direction direction, const std::string& name);
    void closePortTo(int ownPort, const PortAddress& peer, Direction direction);

    // Writes one SysEx chunk or one short message (1 to 3 bytes) from our
    // port to its subscribers. Returns false when the sequencer refused it.
    bool sendSysex(int ownPort, const std::uint8_t* data, std::size_t size);
    bool sendShort(int ownPort, const std::uint8_t* bytes, std::size_t size);
    void drainOutput();

    // Creates a port of ours that the system announce port (0:1) tells of
    // every client and port that comes and goes. Returns the port, or -1.
    int subscribeAnnouncements();

    // For the reader thread only: the handle to poll and read.
    snd_seq_t* inputHandle() const { return m_seq; }

private:
    explicit SequencerClient(snd_seq_t* seq);
    bool writeEvent(snd_seq_event_t& event);

    snd_seq_t* m_seq;
    int m_ownClient;
    // alsa-lib keeps one scratch buffer per handle for variable-length
    // events, so writes and port changes from different threads take turns.
    std::mutex m_writeMutex;
    snd_midi_event_t* m_encoder = nullptr; // under m_writeMutex
};

using portlayer::copyPortName;

} // namespace portlayer::alsa
