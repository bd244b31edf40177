#pragma once

// A sequencer client of the test's own, apart from the port layer, that
// listens beside the programs under test to the port whose name contains
// `portName` and notes when SysEx bytes came: the data span of an exchange,
// from the arrival of its first F0 to that of its last F7.

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmtest {

class SequencerWatch {
public:
    explicit SequencerWatch(const std::string& portName)
    {
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
            m_seq = nullptr;
            return;
        }
        snd_seq_set_client_name(m_seq, "vmtest watch");
        // The kernel's largest pool: a fast source must not overflow it.
        snd_seq_set_client_pool_input(m_seq, 2000);
        snd_seq_set_input_buffer_size(m_seq, 256 * 1024);
        const int own = snd_seq_create_simple_port(m_seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_seq_addr_t source;
        m_connected =
            own >= 0 && find(portName, source) && snd_seq_connect_from(m_seq, own, source.client, source.port) >= 0;
        if (m_connected)
            m_reader = std::thread([this] { read(); });
    }
    ~SequencerWatch()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_seq)
            snd_seq_close(m_seq);
    }
    SequencerWatch(const SequencerWatch&) = delete;
    SequencerWatch& operator=(const SequencerWatch&) = delete;

    bool isConnected() const { return m_connected; }

    // Seconds from the first F0 to the last F7 seen so far, 0 without both.
    double dataSeconds() const
    {
        std::lock_guard lock(m_mutex);
        if (!m_sawStart || !m_sawEnd)
            return 0;
        return std::chrono::duration<double>(m_lastEnd - m_firstStart).count();
    }
    std::size_t sysexBytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_sysexBytes;
    }

private:
    bool find(const std::string& name, snd_seq_addr_t& address)
    {
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(m_seq, client) >= 0) {
            snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(m_seq, port) >= 0)
                if (std::string(snd_seq_port_info_get_name(port)).find(name) != std::string::npos) {
                    address = *snd_seq_port_info_get_addr(port);
                    return true;
                }
        }
        return false;
    }

    void read()
    {
        std::vector<pollfd> fds(static_cast<std::size_t>(snd_seq_poll_descriptors_count(m_seq, POLLIN)));
        snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        while (!m_stop) {
            poll(fds.data(), fds.size(), 50);
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(m_seq, &event) >= 0 && event) {
                if (event->type != SND_SEQ_EVENT_SYSEX || event->data.ext.len == 0)
                    continue;
                const auto now = std::chrono::steady_clock::now();
                const auto* bytes = static_cast<const unsigned char*>(event->data.ext.ptr);
                const unsigned length = event->data.ext.len;
                std::lock_guard lock(m_mutex);
                if (!m_sawStart && bytes[0] == 0xF0) {
                    m_sawStart = true;
                    m_firstStart = now;
                }
                if (bytes[length - 1] == 0xF7) {
                    m_sawEnd = true;
                    m_lastEnd = now;
                }
                m_sysexBytes += length;
            }
        }
    }

    snd_seq_t* m_seq = nullptr;
    bool m_connected = false;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    bool m_sawStart = false;
    bool m_sawEnd = false;
    std::chrono::steady_clock::time_point m_firstStart;
    std::chrono::steady_clock::time_point m_lastEnd;
    std::size_t m_sysexBytes = 0;
    std::thread m_reader; // last: it uses everything above
};

} // namespace vmtest
