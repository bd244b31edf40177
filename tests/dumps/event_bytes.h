#pragma once

#include <cstdint>
#include <initializer_list>

#include "midi/event.h"

// An event from its bytes, e.g. eventOf({0xF0, 0x31, 0xF7}).
inline midi::event eventOf(std::initializer_list<std::uint8_t> bytes)
{
    return midi::event(bytes.begin(), bytes.end());
}
