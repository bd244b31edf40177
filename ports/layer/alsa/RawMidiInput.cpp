#include "ports/layer/alsa/RawMidiInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace portlayer::alsa {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

} // namespace

std::string RawMidiInput::deviceOf(const PortAddress& port)
{
    if (port.hardwareCard < 0 || port.port < 0)
        return {};
    // snd-seq-midi numbers a card's ports 32 per raw MIDI device, one per
    // subdevice: port = device * 32 + subdevice.
    return "hw:" + std::to_string(port.hardwareCard) + "," + std::to_string(port.port / 32) + "," +
           std::to_string(port.port % 32);
}

std::unique_ptr<RawMidiInput> RawMidiInput::open(const std::string& device, int& error)
{
    snd_rawmidi_t* input = nullptr;
    error = snd_rawmidi_open(&input, nullptr, device.c_str(), SND_RAWMIDI_NONBLOCK);
    if (error < 0)
        return nullptr;
    snd_rawmidi_params_t* params;
    snd_rawmidi_params_alloca(&params);
    if (snd_rawmidi_params_current(input, params) < 0 ||
        snd_rawmidi_params_set_buffer_size(input, params, kBufferBytes) < 0 ||
        snd_rawmidi_params_set_avail_min(input, params, 1) < 0 || snd_rawmidi_params(input, params) < 0)
        std::fprintf(stderr, "ALSA: %s: could not enlarge the input buffer; a fast dump may overrun it\n",
                     device.c_str());
    return std::unique_ptr<RawMidiInput>(new RawMidiInput(input));
}

RawMidiInput::RawMidiInput(snd_rawmidi_t* input) : m_input(input), m_chunk(kChunkBytes)
{
    snd_rawmidi_status_malloc(&m_status);
}

RawMidiInput::~RawMidiInput()
{
    if (m_status)
        snd_rawmidi_status_free(m_status);
    snd_rawmidi_close(m_input);
}

void RawMidiInput::addPollDescriptors(std::vector<pollfd>& fds) const
{
    const int count = snd_rawmidi_poll_descriptors_count(m_input);
    if (count <= 0)
        return;
    const std::size_t first = fds.size();
    fds.resize(first + static_cast<std::size_t>(count));
    snd_rawmidi_poll_descriptors(m_input, fds.data() + first, static_cast<unsigned>(count));
}

bool RawMidiInput::readAvailable(InputBufferQueue& buffers)
{
    if (!m_status)
        return false;
    for (;;) {
        // Each read takes only bytes that were there when the status was
        // read: when the status shows an overrun (its count goes back to 0
        // as it is read), the hole may lie before any of them, so the loss
        // is reported before they are passed on.
        const int statusResult = snd_rawmidi_status(m_input, m_status);
        if (statusResult < 0) {
            std::fprintf(stderr, "ALSA: raw MIDI input: %s\n", snd_strerror(statusResult));
            return false;
        }
        if (snd_rawmidi_status_get_xruns(m_status) > 0)
            buffers.inputLost();
        const std::size_t available = snd_rawmidi_status_get_avail(m_status);
        if (available == 0)
            return true;
        const ssize_t got = snd_rawmidi_read(m_input, m_chunk.data(), std::min(available, m_chunk.size()));
        if (got == -EAGAIN || got == -EINTR)
            continue;
        if (got < 0) {
            std::fprintf(stderr, "ALSA: raw MIDI input: %s\n", snd_strerror(static_cast<int>(got)));
            return false;
        }
        m_parser.parse(m_chunk.data(), static_cast<std::size_t>(got), buffers);
    }
}

} // namespace portlayer::alsa
