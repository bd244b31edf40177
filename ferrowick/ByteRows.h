#pragma once

// A message's bytes as text, 16 to a row: the offset of the row's first
// byte, the bytes in hexadecimal and the printable ones as characters, as
// general hex dump tools show them:
//   00000000  f0 31 00 59 00 00 00 05  0a 0f 14 19 1e 23 28 2d  |.1.Y.........#(-|
// The window's byte view and `ferrowick-cli info --bytes` show the same.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ferrowick {

inline constexpr std::size_t kBytesPerRow = 16;

// Rows needed for `size` bytes (one, empty, for none).
std::size_t byteRowCount(std::size_t size);
// Row `row` of `bytes`, without a line break.
std::string byteRow(std::span<const std::uint8_t> bytes, std::size_t row);
// Every row, each ending in a line break.
std::string byteRows(std::span<const std::uint8_t> bytes);

} // namespace ferrowick
