#pragma once

// The input side of a sound card's raw MIDI device, for recording a
// hardware port without the sequencer in between: the sequencer's kernel
// client reads a hardware port through a raw MIDI buffer of 4 KiB (the
// snd-seq-midi default), which an interface on USB overruns within a dump,
// and no sequencer client is told. Here the buffer is the largest the
// kernel allows, and its overruns are counted as lost input.

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ports/layer/buffers/InputBufferQueue.h"
#include "ports/layer/buffers/MidiInputParser.h"
#include "ports/layer/alsa/SequencerClient.h"

namespace portlayer::alsa {

class RawMidiInput {
public:
    static constexpr std::size_t kBufferBytes = 1 << 20; // the kernel's largest

    // The raw MIDI device ("hw:CARD,DEVICE,SUBDEVICE") behind a hardware
    // port; empty for a port that is not one.
    static std::string deviceOf(const PortAddress& port);

    // Opens `device` for input, non-blocking. Null when it cannot be opened;
    // `error` then holds the (negative) error code, -EBUSY when another
    // program holds it.
    static std::unique_ptr<RawMidiInput> open(const std::string& device, int& error);
    ~RawMidiInput();
    RawMidiInput(const RawMidiInput&) = delete;
    RawMidiInput& operator=(const RawMidiInput&) = delete;

    // Appends the descriptors to poll for input.
    void addPollDescriptors(std::vector<pollfd>& fds) const;
    // Moves every byte the device holds into `buffers` and reports the
    // device's overruns as lost input. False once the device is gone
    // (unplugged) or failed.
    bool readAvailable(InputBufferQueue& buffers);

private:
    explicit RawMidiInput(snd_rawmidi_t* input);

    snd_rawmidi_t* const m_input;
    snd_rawmidi_status_t* m_status = nullptr;
    MidiInputParser m_parser;
    std::vector<std::uint8_t> m_chunk;
};

} // namespace portlayer::alsa
