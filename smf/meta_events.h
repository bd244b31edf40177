#pragma once

#include <cstdint>
#include <string>

namespace smf {

// A meta event's kind as the messages name it: "a text event", "a tempo
// event", "a meta event of type 0x60".
std::string metaEventName(std::uint8_t type);

} // namespace smf
