/*
 * Converts the text to UTF-8 first and then scans its bytes, so that the C1 controls can be
 * recognised by their two-byte form.
 */
#include "companion/printable_text.h"

#include <cstdint>

#include "midi/text_encoding.h"

namespace companion {

namespace {

void appendEscape(std::string& to, unsigned code)
{
    constexpr char kHex[] = "0123456789abcdef";
    to += "\\x";
    to += kHex[(code >> 4) & 0xF];
    to += kHex[code & 0xF];
}

} // namespace

std::string printableText(std::string_view text, LineFeeds lineFeeds)
{
    const std::string utf8 = midi::utf8FromStoredText(text);
    std::string printable;
    printable.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        // Past the end this is 0, which fails the C1 range test below.
        const auto next = i + 1 < utf8.size() ? static_cast<std::uint8_t>(utf8[i + 1]) : 0;
        if ((byte < 0x20 && !(byte == '\n' && lineFeeds == LineFeeds::Kept)) || byte == 0x7F) {
            appendEscape(printable, byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) { // U+0080 to U+009F
            // After C2 the second byte equals the code point: C2 9B is U+009B and becomes \x9b.
            // The extra step skips that byte.
            appendEscape(printable, next);
            ++i;
        } else {
            printable += static_cast<char>(byte);
        }
    }
    return printable;
}

} // namespace companion
