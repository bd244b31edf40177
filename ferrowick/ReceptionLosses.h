#pragma once

// What a reception did not keep, as the receiver found it, and the warning
// that tells the user.

#include <chrono>
#include <cstdint>
#include <string>

#include "ports/ZKMidiInterfaceReceiver.h"

namespace ferrowick {

// What the receiver found wrong with a reception.
struct Losses {
    std::uint64_t lostBytes = 0; // thrown away, late data included
    bool inputLost = false;      // the port lost input: nobody knows how much
    bool lateData = false;       // data still came after the end was found
    std::string portFailure;     // the port went away or a call failed

    explicit Losses(const ZKMidiInterfaceReceiver& receiver);
    bool any() const { return lostBytes > 0 || inputLost || lateData || !portFailure.empty(); }
};

// 300 ms -> "0.3", 2000 ms -> "2".
std::string secondsText(std::chrono::milliseconds duration);

// How the end of a reception was found: "No data came for 0.3 s; nothing
// more came in the following 2 s." Data that an instrument sends after a
// longer pause cannot have been seen.
std::string endOfDataText(std::chrono::milliseconds quietWindow);

// The warning after a reception that did not keep everything that came.
std::string lostDataText(const Losses& losses, std::chrono::milliseconds quietWindow);

} // namespace ferrowick
