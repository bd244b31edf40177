#pragma once

// Events for the file tests, the fuzzer's seeds and the interoperability tool.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "midi/buffer.h"
#include "midi/event.h"

// A SysEx event of `size` bytes (at least 2), F0 to F7, whose data bytes never contain F7;
// different seeds give different data.
inline midi::event sysex(std::size_t size, std::uint8_t seed = 0)
{
    midi::event event;
    event.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        event[i] = static_cast<std::uint8_t>((seed + i * 7) & 0x7F);
    event.front() = 0xF0;
    event.back() = 0xF7;
    return event;
}

inline midi::event eventOf(std::initializer_list<std::uint8_t> bytes, std::uint16_t offset = 0)
{
    midi::event event(bytes.begin(), bytes.end());
    event.setOffset(offset);
    return event;
}

inline buffer textBytes(const std::string& text)
{
    return buffer(text.begin(), text.end());
}
