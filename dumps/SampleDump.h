#pragma once

// A small Korvel preset dump made up by us: for the sample file the build
// writes and for the simulated instrument, which sends it when asked.

#include <string>

#include "midi/event.h"

namespace dumps {

inline constexpr const char* kSampleTrackName = "Sample presets";
inline constexpr const char* kSampleInstrument = "Korvel";

// Four messages F0 31 00 59 00 (Korvel, presets, channel 1), the preset
// number, 64 data bytes, F7; the first one after a pause of 2 s.
EventList sampleKorvelPresetDump();

} // namespace dumps
