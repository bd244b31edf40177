/*
 * Checks how printableText makes text fit to show: control characters come out as a visible \x and
 * two hex digits, and other characters stay as they are, in UTF-8. Input that is not valid UTF-8
 * is read as Latin-1, so a lone E9 becomes C3 A9. Each row pairs an input with its exact result
 * for one parameterized test.
 */
#include <gtest/gtest.h>

#include <string>

#include "companion/printable_text.h"

namespace companion {
namespace {

struct PrintedText {
    const char* label;
    // May hold a zero byte, for which a row must give the length; a plain literal would end there.
    std::string text;
    std::string printed;
};

class PrintableText : public ::testing::TestWithParam<PrintedText> {};

TEST_P(PrintableText, EscapesControlCharactersAndKeepsEveryOtherCharacter)
{
    EXPECT_EQ(printableText(GetParam().text), GetParam().printed);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableText,
    ::testing::Values(
        PrintedText{"Utf8", "\xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "\xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        PrintedText{"Latin1", "Caf\xe9", "Caf\xc3\xa9"},
        PrintedText{"TerminalTitle", "\x1b]0;pwned\x07name", "\\x1b]0;pwned\\x07name"},
        PrintedText{"ClearScreen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        PrintedText{"ReturnTabAndZero", std::string("a\rb\tc\0d", 7), "a\\x0db\\x09c\\x00d"},
        PrintedText{"LineFeedOfAName", "Bass\nDump", "Bass\\x0aDump"},
        PrintedText{"Delete", "a\x7f", "a\\x7f"},
        PrintedText{"C1ControlInUtf8", "\xc2\x9b" "2J", "\\x9b2J"},
        PrintedText{"C1ControlInLatin1", "\x9b" "2J\xe9", "\\x9b2J\xc3\xa9"},
        PrintedText{"NonBreakingSpaceIsNoControl", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        PrintedText{"BackslashStays", "C:\\dumps\\a.mid", "C:\\dumps\\a.mid"}),
    [](const ::testing::TestParamInfo<PrintedText>& info) { return std::string(info.param.label); });
// clang-format on

TEST(PrintableText, KeepsTheLineFeedsOfAMessageOfSeveralLines)
{
    // Only the line feed is spared by LineFeeds::Kept: the escape character is still printed as
    // \x1b.
    EXPECT_EQ(printableText("Ready?\nPress \x1b[2J", LineFeeds::Kept), "Ready?\nPress \\x1b[2J");
}

} // namespace
} // namespace companion
