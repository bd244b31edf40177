/*
 * Turns bytes into hex dump rows of fixed column positions. Both public text functions build their
 * rows with appendRow, so a single row and the whole text agree.
 */
#include "ferrowick/ByteRows.h"

#include <algorithm>

namespace ferrowick {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kOffsetDigits = 8;
// "00000000" "  " 16 x "xx " with one more space after the eighth, " |", 16 characters, "|"
constexpr std::size_t kRowLength = kOffsetDigits + 2 + kBytesPerRow * 3 + 1 + 1 + kBytesPerRow + 2;

bool printable(std::uint8_t byte)
{
    return byte >= 0x20 && byte < 0x7F;
}

void appendRow(std::string& text, std::span<const std::uint8_t> bytes, std::size_t row)
{
    const std::size_t first = row * kBytesPerRow;
    // A row past the end gets count 0 and is written with blank columns; this also makes the one
    // row of an empty message.
    const std::size_t count = first < bytes.size() ? std::min(kBytesPerRow, bytes.size() - first) : 0;
    // Highest digit first: row 1 starts at 16 = 0x10 and shows "00000010".
    for (int digit = kOffsetDigits - 1; digit >= 0; --digit)
        text += kHexDigits[(first >> (digit * 4)) & 0xF];
    text += ' ';
    for (std::size_t i = 0; i < kBytesPerRow; ++i) {
        text += ' ';
        if (i == kBytesPerRow / 2)
            text += ' ';
        if (i < count) {
            text += kHexDigits[bytes[first + i] >> 4];
            text += kHexDigits[bytes[first + i] & 0xF];
        } else {
            // Blanks in place of missing bytes keep the character column of a short last row
            // aligned.
            text += "  ";
        }
    }
    text += "  |";
    for (std::size_t i = 0; i < count; ++i)
        text += printable(bytes[first + i]) ? static_cast<char>(bytes[first + i]) : '.';
    text += '|';
}

} // namespace

std::size_t byteRowCount(std::size_t size)
{
    // Rounds up: 17 bytes give 32 / 16 = 2 rows, and 0 bytes give 0, raised to 1.
    return std::max<std::size_t>(1, (size + kBytesPerRow - 1) / kBytesPerRow);
}

std::string byteRow(std::span<const std::uint8_t> bytes, std::size_t row)
{
    std::string text;
    text.reserve(kRowLength);
    appendRow(text, bytes, row);
    return text;
}

std::string byteRows(std::span<const std::uint8_t> bytes)
{
    const std::size_t rows = byteRowCount(bytes.size());
    std::string text;
    text.reserve(rows * (kRowLength + 1));
    for (std::size_t row = 0; row < rows; ++row) {
        appendRow(text, bytes, row);
        text += '\n';
    }
    return text;
}

} // namespace ferrowick
