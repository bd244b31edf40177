/*
 * Runs a table of stored byte strings through isValidUtf8 and utf8FromStoredText. Valid UTF-8 must
 * come back unchanged, while one malformed sequence makes the whole string be read as Latin-1.
 */
#include <gtest/gtest.h>

#include <string>

#include "midi/text_encoding.h"

namespace midi {
namespace {

struct StoredText {
    const char* label;
    // Raw bytes in either encoding. In "Caf\xe9" the E9 announces a three-byte sequence that never
    // follows, so it is read as Latin-1 U+00E9 and shown as C3 A9.
    std::string stored;
    bool validUtf8;
    // Equal to stored when validUtf8 is true. Otherwise each byte from 80 up becomes two: 80-BF
    // gain a C2 in front, C0-FF become C3 and the byte less 0x40.
    std::string shown; // as UTF-8
};

class TextEncoding : public ::testing::TestWithParam<StoredText> {};

TEST_P(TextEncoding, ShowsUtf8AsItIsAndEverythingElseAsLatin1)
{
    const StoredText& row = GetParam();
    EXPECT_EQ(isValidUtf8(row.stored), row.validUtf8);
    EXPECT_EQ(utf8FromStoredText(row.stored), row.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, TextEncoding,
    ::testing::Values(
        StoredText{"Ascii", "Bass 1", true, "Bass 1"},
        StoredText{"Empty", "", true, ""},
        StoredText{"Utf8OfEveryLength", "\xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9", true,
                   "\xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9"},
        StoredText{"Latin1", "Caf\xe9", false, "Caf\xc3\xa9"},
        StoredText{"Latin1ThatLooksLikeALead", "\xc3 la carte", false, "\xc3\x83 la carte"},
        StoredText{"Overlong", "\xc0\x80", false, "\xc3\x80\xc2\x80"},
        StoredText{"OverlongOfThree", "\xe0\x80\xaf", false, "\xc3\xa0\xc2\x80\xc2\xaf"},
        StoredText{"Surrogate", "\xed\xa0\x80", false, "\xc3\xad\xc2\xa0\xc2\x80"},
        StoredText{"AboveTheLastCodePoint", "\xf4\x90\x80\x80", false, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        StoredText{"CutAtTheEnd", "\xe6\x97", false, "\xc3\xa6\xc2\x97"},
        StoredText{"LoneContinuation", "a\x80", false, "a\xc2\x80"}),
    [](const ::testing::TestParamInfo<StoredText>& info) { return std::string(info.param.label); });
// clang-format on

} // namespace
} // namespace midi
