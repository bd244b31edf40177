/*
 * Turns a meta event's type byte into a phrase with its article, ready for the middle of a
 * message; a type without a phrase of its own is given by number.
 */
#include "smf/meta_events.h"

#include <cstdio>

namespace smf {

std::string metaEventName(std::uint8_t type)
{
    switch (type) {
    case 0x00: return "a sequence number";
    case 0x01: return "a text event";
    case 0x02: return "a copyright notice";
    case 0x03: return "a track name";
    case 0x04: return "an instrument name";
    case 0x05: return "a lyric";
    case 0x06: return "a marker";
    case 0x07: return "a cue point";
    case 0x20: return "a channel prefix";
    case 0x21: return "a port number";
    case 0x51: return "a tempo event";
    case 0x54: return "an SMPTE offset";
    case 0x58: return "a time signature";
    case 0x59: return "a key signature";
    case 0x7F: return "a sequencer-specific event";
    default: break;
    }
    // Needs 26 bytes at most: 23 of fixed text, two hex digits, as `type` ends at 0xFF, and the
    // zero. Type 0x08 keeps its leading zero.
    char text[40];
    std::snprintf(text, sizeof text, "a meta event of type 0x%02X", type);
    return text;
}

} // namespace smf
