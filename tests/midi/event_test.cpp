/*
 * Checks that a midi::event is a byte buffer plus an offset: how the two start out, how they are
 * copied and how print() shows them. The tests share no state; each builds its own objects and
 * reads them back through size(), at(), offset() or print().
 */
#include "midi/event.h"

#include <gtest/gtest.h>

#include <string>

TEST(Event, DefaultIsEmptyWithoutPause)
{
    midi::event e;
    EXPECT_EQ(e.size(), 0u);
    EXPECT_EQ(e.offset(), 0);
    EXPECT_TRUE(buffer(0, 0).empty());
}

TEST(Event, RangeHoldsExactlyItsBytes)
{
    const std::uint8_t bytes[12] = {0xF0, 0x31, 0, 0x59, 0, 1, 2, 3, 4, 5, 6, 0xF7};
    midi::event e(bytes, bytes + 12);
    ASSERT_EQ(e.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(e[i], bytes[i]);
    EXPECT_EQ(e.offset(), 0);
}

TEST(Event, CopyIsIndependentOfTheOriginal)
{
    const std::uint8_t bytes[6] = {0xF0, 0x31, 0, 0x59, 0x20, 0xF7};
    midi::event original(bytes, bytes + 6);
    original.setOffset(7);
    midi::event copy = original;
    EXPECT_EQ(copy.offset(), 7);
    // The casts compare the two as plain buffers; the offset has its own check above.
    EXPECT_EQ(static_cast<const buffer&>(copy), static_cast<const buffer&>(original));
    copy.at(4) = 0x29;
    EXPECT_EQ(original.at(4), 0x20);

    // The same independence must hold when a whole list is copied, since its elements are copied
    // with it.
    EventList list{original};
    EventList listCopy = list;
    listCopy[0].at(4) = 0x21;
    EXPECT_EQ(list[0].at(4), 0x20);
}

TEST(Event, SetOffsetKeepsLow16BitsAndPrintShowsIt)
{
    midi::event e;
    e.setOffset(65535);
    EXPECT_EQ(e.offset(), 65535);
    const std::string text = e.print();
    EXPECT_EQ(text.rfind("midi::event < ", 0), 0u);
    const std::string tail = "\nm_offset: 65535 ";
    // Without this guard a shorter text would make the subtraction below wrap around, and substr
    // would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // 0x10002 is 65538; its low 16 bits are 0x0002, so 2 is left.
    e.setOffset(0x10002);
    EXPECT_EQ(e.offset(), 2);
}

TEST(Buffer, PrintNamesTheObjectNotItsBytes)
{
    buffer b(3, 0x41);
    const std::string text = b.print();
    EXPECT_EQ(text.rfind("buffer < ", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 3), " > ");
    EXPECT_EQ(text.find("AAA"), std::string::npos);
}
