/*
 * Builds the sample dump by formula, so that each call gives the same bytes and pauses.
 */
#include "dumps/SampleDump.h"

#include <cstdint>

#include "midi/byte_rules.h"

namespace dumps {

namespace {

constexpr int kPresetCount = 4;
constexpr int kPresetDataBytes = 64;
constexpr int kFirstPauseSeconds = 2;

// Makes 6 leading bytes, 64 data bytes and the closing F7, 71 in all.
midi::event presetMessage(int preset)
{
    midi::event message;
    message.push_back(0xF0);
    message.push_back(midi::kBrelkinMakerId);
    for (std::uint8_t byte : {0x00, 0x59, 0x00}) // Korvel, a preset
        message.push_back(byte);
    message.push_back(static_cast<std::uint8_t>(preset));
    // The mask keeps data bytes below 0x80, where status bytes begin: preset 3, i = 63 gives 366,
    // stored as 110.
    for (int i = 0; i < kPresetDataBytes; ++i)
        message.push_back(static_cast<std::uint8_t>((preset * 17 + i * 5) & 0x7F));
    message.push_back(0xF7);
    message.setOffset(preset == 0 ? kFirstPauseSeconds : 0);
    return message;
}

} // namespace

EventList sampleKorvelPresetDump()
{
    EventList events;
    for (int preset = 0; preset < kPresetCount; ++preset)
        events.push_back(presetMessage(preset));
    return events;
}

} // namespace dumps
