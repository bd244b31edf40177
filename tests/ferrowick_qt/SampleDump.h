#pragma once

// Dumps as an instrument sends them: SysEx messages F0 31 00 <model> <byte 4> ... F7.

#include <cstddef>
#include <cstdint>

#include "midi/event.h"

constexpr std::uint8_t kKorvel = 0x59;
constexpr std::uint8_t kTundrix = 0x56; // one kind of dump only: byte 4 is free for the channel

inline EventList brelkinDump(std::uint8_t model, std::size_t count, std::size_t length = 300, std::uint8_t byte4 = 0)
{
    EventList events;
    for (std::size_t i = 0; i < count; ++i) {
        midi::event e;
        e.push_back(0xF0);
        e.push_back(0x31);
        e.push_back(0x00);
        e.push_back(model);
        e.push_back(byte4);
        for (std::size_t b = 5; b + 1 < length; ++b)
            e.push_back(static_cast<std::uint8_t>((i * 7 + b) & 0x7F));
        e.push_back(0xF7);
        events.push_back(e);
    }
    return events;
}

inline EventList korvelPresetDump(std::size_t count, std::size_t length = 300)
{
    return brelkinDump(kKorvel, count, length);
}
