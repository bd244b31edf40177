#pragma once

// A small Korvel preset dump as an instrument sends it: SysEx messages
// F0 31 00 59 <channel> ... F7.

#include <cstddef>
#include <cstdint>

#include "midi/event.h"

inline EventList korvelPresetDump(std::size_t count, std::size_t length = 300, std::uint8_t channel = 0x00)
{
    EventList events;
    for (std::size_t i = 0; i < count; ++i) {
        midi::event e;
        e.push_back(0xF0);
        e.push_back(0x31);
        e.push_back(0x00);
        e.push_back(0x59);
        e.push_back(channel);
        for (std::size_t b = 5; b + 1 < length; ++b)
            e.push_back(static_cast<std::uint8_t>((i * 7 + b) & 0x7F));
        e.push_back(0xF7);
        events.push_back(e);
    }
    return events;
}
