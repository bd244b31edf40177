#pragma once

// Whether two dumps hold the same messages, byte for byte, and where they
// first differ. Pauses and texts are not compared. Messages and bytes count
// from 0, as the events list numbers its rows and the status byte is byte 0.

#include <cstddef>
#include <optional>
#include <string>

#include "midi/event.h"

namespace ferrowick {

struct DumpDifference {
    std::size_t message = 0;
    // The first byte that differs, or where the shorter message ends; none
    // when the message is in one dump only.
    std::optional<std::size_t> byte;
};

std::optional<DumpDifference> firstDifference(const EventList& first, const EventList& second);

// Says where the dumps differ, naming them `firstName` and `secondName`, e.g.
// "message 2, byte 17: 0x3c in a.mid, 0x3d in b.syx".
std::string describeDifference(const DumpDifference& difference, const EventList& first, const EventList& second,
                               const std::string& firstName, const std::string& secondName);

// "4 messages, 288 bytes"
std::string messagesAndBytes(const EventList& events);

} // namespace ferrowick
