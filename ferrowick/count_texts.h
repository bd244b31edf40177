#pragma once

// Counts as the user reads them, with the noun in the right number.

#include <cstdint>
#include <string>

namespace ferrowick {

// "1 message", "3 messages".
std::string messageCountText(std::uint64_t count);
// "1 byte", "131,078 bytes": every count grouped as the windows show it.
std::string byteCountText(std::uint64_t count);

} // namespace ferrowick
