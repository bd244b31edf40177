// make-sample-dump PATH: writes the sample Korvel preset dump as a Standard
// MIDI File, for trying out ferrowick-cli info and the dialog.

#include <iostream>
#include <string>

#include "dumps/SampleDump.h"
#include "midi/buffer.h"
#include "smf/ZKMidiFileWriter.h"

namespace {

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
    writer.writeMetaEvent(0x03, textBytes(dumps::kSampleTrackName), false);
    writer.writeMetaEvent(0x04, textBytes(dumps::kSampleInstrument), false);
    for (const midi::event& message : dumps::sampleKorvelPresetDump())
        writer.writeEvent(message, message.offset());
    writer.endTrack();
    if (!writer.close()) {
        std::cerr << "make-sample-dump: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
