#pragma once

// Numbers in texts for people: one way in every window and companion.

#include <cstdint>
#include <string>

namespace midi {

// 131078 -> "131,078".
std::string groupedNumber(std::uint64_t value);

} // namespace midi
