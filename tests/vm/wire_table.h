#pragma once

// The table of the wire: every exchange at the MIDI wire rate prints one
// line in the VM's log,
//   wire: PORTKIND EXCHANGE BYTES bytes DATA_S s data WALL_S s wall
// The figures depend on how much CPU the emulated machine gets, so they are
// for reading (the README's table), not for asserting; what the design
// promises is the floor: the bytes never cross faster than the wire, apart
// from the sender's catching up after a late wake-up.

#include <cstddef>
#include <cstdio>
#include <string>

#include "ports/layer/buffers/PacedSysexSender.h"
#include "vm_helpers.h"

namespace vmtest {

struct WireFigures {
    std::string portKind; // through, virmidi, serial, usb
    std::string exchange; // send, receive, loopwarden-cli
    std::size_t bytes = 0;
    double dataSeconds = 0; // below 0: not measured, shown as "-"
    double wallSeconds = 0;
};

inline double wireSeconds(std::size_t bytes)
{
    return static_cast<double>(bytes) / kWireBytesPerSecond;
}

// The shortest time in which `bytes` may cross: the sender may run ahead of
// its schedule by the bytes it catches up, and a chunk.
inline double fastestDataSeconds(std::size_t bytes)
{
    using portlayer::PacedSysexSender;
    return wireSeconds(bytes - PacedSysexSender::kCatchUpBytes - PacedSysexSender::kMaxChunkBytes);
}

inline std::string wireLine(const WireFigures& figures)
{
    char data[32] = "-";
    if (figures.dataSeconds >= 0)
        std::snprintf(data, sizeof data, "%.2f", figures.dataSeconds);
    char line[160];
    std::snprintf(line, sizeof line, "wire: %s %s %zu bytes %s s data %.2f s wall", figures.portKind.c_str(),
                  figures.exchange.c_str(), figures.bytes, data, figures.wallSeconds);
    return line;
}

} // namespace vmtest
