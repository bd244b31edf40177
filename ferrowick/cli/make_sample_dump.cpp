// make-sample-dump PATH: writes a small Korvel preset dump, made up by us, as
// a Standard MIDI File for trying out ferrowick-cli info and the dialog.

#include <cstdint>
#include <iostream>
#include <string>

#include "midi/buffer.h"
#include "midi/event.h"
#include "smf/ZKMidiFileWriter.h"

namespace {

constexpr int kPresetCount = 4;
constexpr int kPresetDataBytes = 64;

// F0 31 00 59 00 (Korvel, presets, channel 1), the preset number, its data, F7.
midi::event presetMessage(int preset)
{
    midi::event message;
    for (std::uint8_t byte : {0xF0, 0x31, 0x00, 0x59, 0x00})
        message.push_back(byte);
    message.push_back(static_cast<std::uint8_t>(preset));
    for (int i = 0; i < kPresetDataBytes; ++i)
        message.push_back(static_cast<std::uint8_t>((preset * 17 + i * 5) & 0x7F));
    message.push_back(0xF7);
    return message;
}

buffer textBytes(const std::string& text)
{
    return buffer(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make-sample-dump PATH\n";
        return 2;
    }
    ZKMidiFileWriter writer(argv[1], 24);
    writer.beginTrack();
    writer.writeMetaEvent(0x03, textBytes("Sample presets"), false);
    writer.writeMetaEvent(0x04, textBytes("Korvel"), false);
    for (int preset = 0; preset < kPresetCount; ++preset)
        writer.writeEvent(presetMessage(preset), preset == 0 ? 2 : 0);
    writer.endTrack();
    if (!writer.close()) {
        std::cerr << "make-sample-dump: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
