#pragma once

// The table of the wire: every exchange at the MIDI wire rate prints one
// line in the VM's log,
//   wire: PORTKIND EXCHANGE BYTES bytes DATA_S s data WALL_S s wall
// and fails on a wall time beyond 1.5 times the wire time plus the fixed
// pauses of the exchange. That catches a cliff (a second release retry
// doubles an exchange), not the noise.

#include <cstddef>
#include <cstdio>
#include <string>

#include "vm_helpers.h"

namespace vmtest {

// The fixed pauses around the bytes: the transmitter opens for 1.2 s; the
// tester also starts input (0.6 s), watches up to 0.9 s for the end of the
// data and resets input twice (0.6 s each).
inline constexpr double kSendPauses = 1.2;
inline constexpr double kLoopwardenPauses = 1.2 + 0.6 + 0.9 + 0.6 + 0.6;

struct WireFigures {
    std::string portKind; // through, virmidi, serial, usb
    std::string exchange; // send, receive, loopwarden-cli
    std::size_t bytes = 0;
    double dataSeconds = 0;
    double wallSeconds = 0;
};

inline double wireSeconds(std::size_t bytes)
{
    return static_cast<double>(bytes) / kWireBytesPerSecond;
}

inline double wallLimit(std::size_t bytes, double pauses)
{
    return 1.5 * wireSeconds(bytes) + pauses;
}

inline std::string wireLine(const WireFigures& figures)
{
    char line[160];
    std::snprintf(line, sizeof line, "wire: %s %s %zu bytes %.2f s data %.2f s wall", figures.portKind.c_str(),
                  figures.exchange.c_str(), figures.bytes, figures.dataSeconds, figures.wallSeconds);
    return line;
}

} // namespace vmtest
