#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/ByteRows.h"

using ferrowick::byteRowCount;
using ferrowick::byteRows;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes counting(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

} // namespace

// Offsets, the gap after the eighth byte, printable characters and the
// short last row, whose characters stay in their column.
TEST(ByteRows, ShowOffsetHexAndPrintableCharacters)
{
    Bytes message{0xF0, 0x31, 0x00, 0x59, 0x00, 0x20, 0x7E, 0x7F, 0x41,
                  0x61, 0x2E, 0x30, 0x39, 0x0A, 0x80, 0xFF, 0x4B, 0xF7};
    EXPECT_EQ(byteRows(message),
              "00000000  f0 31 00 59 00 20 7e 7f  41 61 2e 30 39 0a 80 ff  |.1.Y. ~.Aa.09...|\n"
              "00000010  4b f7                                             |K.|\n");
}

TEST(ByteRows, CountRowsOfSixteen)
{
    EXPECT_EQ(byteRows({}), "00000000                                                    ||\n");
    for (const auto& [size, rows] : {std::pair{0u, 1u}, {1u, 1u}, {16u, 1u}, {17u, 2u}, {262144u, 16384u}})
        EXPECT_EQ(byteRowCount(size), rows) << size;
}

// The largest message the receiver keeps: every row's offset is that of its first byte.
TEST(ByteRows, LongestMessageEndsAtItsLastOffset)
{
    const Bytes message = counting(262144);
    const std::string text = byteRows(message);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16384);
    const std::size_t lastRow = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_EQ(text.substr(lastRow), "0003fff0  f0 f1 f2 f3 f4 f5 f6 f7  f8 f9 fa fb fc fd fe ff  |................|\n");
    EXPECT_EQ(ferrowick::byteRow(message, 3).substr(0, 13), "00000030  30 ");
}
