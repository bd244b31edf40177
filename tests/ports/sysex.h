#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A SysEx message of `length` bytes (at least 2): F0, data bytes that vary
// with `seed`, F7.
inline std::vector<std::uint8_t> makeSysex(std::size_t length, std::uint8_t seed = 1)
{
    std::vector<std::uint8_t> message(length);
    message.front() = 0xF0;
    for (std::size_t i = 1; i + 1 < length; ++i)
        message[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0x7F);
    message.back() = 0xF7;
    return message;
}

inline std::vector<std::uint8_t> joined(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
