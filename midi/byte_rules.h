#pragma once

// The byte rules of MIDI that the subsystems share: how long a message is
// by its status byte, how fast bytes travel on a cable, and the maker's
// identification in Brelkin messages.

#include <cstddef>
#include <cstdint>

namespace midi {

// Bytes per second on a MIDI cable: 31,250 baud, 10 bits per byte.
inline constexpr std::uint32_t kWireBytesPerSecond = 3125;
// The time one byte takes on the cable: 0.32 ms.
inline constexpr double kWireMillisecondsPerByte = 1000.0 / kWireBytesPerSecond;

// The status bytes that open and close a SysEx message, and the first of
// the real-time bytes (F8-FF), which may come anywhere, even inside a SysEx.
inline constexpr std::uint8_t kSysexStart = 0xF0;
inline constexpr std::uint8_t kSysexEnd = 0xF7;
inline constexpr std::uint8_t kFirstRealTime = 0xF8;

// Byte 1 of every Brelkin SysEx message, and the first byte of the
// maker's sequencer-specific block in a file.
inline constexpr std::uint8_t kBrelkinMakerId = 0x31;

// The length, status byte included, of the short message that `status`
// starts; 0 when it starts none: a data byte (no running status here),
// F0 and F7 (long messages) and the undefined F4, F5, F9 and FD.
constexpr std::size_t shortMessageLength(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF0:
    case 0xF4:
    case 0xF5:
    case 0xF7:
    case 0xF9:
    case 0xFD: return 0;
    default: return 1; // F6 and the real-time bytes
    }
}

// The variant for readers that take every byte they meet as the start of
// something: bytes that start no short message count as one byte. The
// Standard MIDI File reader uses it (there F0 and the F7 escape have their
// lengths read from the file, and the undefined F4 and F5 are one-byte
// events), and so do the simulated cables.
constexpr std::size_t lengthTakingUnknownAsOne(std::uint8_t status)
{
    const std::size_t length = shortMessageLength(status);
    return length != 0 ? length : 1;
}

} // namespace midi
