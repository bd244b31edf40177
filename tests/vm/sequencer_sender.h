#pragma once

// A sequencer client of the test's own, apart from the port layer, that
// writes SysEx to another client's port as fast as the sequencer takes it:
// no pacing, blocking writes. It stands in for a fast source such as a
// USB interface.

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vmtest {

class SequencerSender {
public:
    // `destination` as alsa-lib parses it: "client:port", by client name
    // ("Midi Through:0") or number.
    explicit SequencerSender(const std::string& destination)
    {
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            m_seq = nullptr;
            return;
        }
        snd_seq_set_client_name(m_seq, "vmtest sender");
        m_port = snd_seq_create_simple_port(m_seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_seq_addr_t address;
        m_connected = m_port >= 0 && snd_seq_parse_address(m_seq, &address, destination.c_str()) >= 0 &&
                      snd_seq_connect_to(m_seq, m_port, address.client, address.port) >= 0;
    }
    ~SequencerSender()
    {
        if (m_seq)
            snd_seq_close(m_seq);
    }
    SequencerSender(const SequencerSender&) = delete;
    SequencerSender& operator=(const SequencerSender&) = delete;

    bool isConnected() const { return m_connected; }

    // Writes the bytes in SysEx events of `chunkSize` bytes; returns how
    // many events the sequencer refused.
    std::size_t send(const std::uint8_t* data, std::size_t size, std::size_t chunkSize = 256)
    {
        std::size_t refused = 0;
        for (std::size_t offset = 0; offset < size; offset += chunkSize) {
            const std::size_t length = std::min(chunkSize, size - offset);
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_source(&event, m_port);
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            snd_seq_ev_set_sysex(&event, static_cast<unsigned>(length), const_cast<std::uint8_t*>(data + offset));
            if (snd_seq_event_output_direct(m_seq, &event) < 0)
                ++refused;
        }
        return refused;
    }

private:
    snd_seq_t* m_seq = nullptr;
    int m_port = -1;
    bool m_connected = false;
};

} // namespace vmtest
