#pragma once

#include <cstdint>

#include "midi/buffer.h"

namespace loopwarden {

// Bytes of the test message: F0 31 00 00 00 00, the pattern, and F7 written
// over the pattern's last byte.
constexpr std::size_t kMessageHeaderLength = 6;
constexpr std::uint32_t kTestMessageKilobytes = 128;
constexpr std::size_t kTestMessageLength = kTestMessageKilobytes * 1024 + kMessageHeaderLength; // 131,078
// Larger patterns are cut to this length, with a diagnostic line.
constexpr std::uint64_t kPatternLimit = 1073741824; // 1 GB

// Byte 0 = F0, byte 1 = 0x31, bytes 2 to headerLength - 1 = 0. The message
// is already at least headerLength bytes long.
void writeMessageHeader(buffer& message, std::size_t headerLength);

// Fills `message` with the header and a pattern of sizeKilobytes * 1024
// bytes, every one below 0x80: the group counter in 7-bit digits, or, when
// `random`, pseudo-random bytes seeded from the time of day. The last byte
// becomes F7.
void makeTestMessage(buffer& message, std::uint32_t sizeKilobytes, bool random);

} // namespace loopwarden
