/*
 * Decides whether stored bytes are UTF-8 and converts them from Latin-1 when they are not. The
 * check walks from one sequence to the next, and a single bad one makes the whole text count as
 * Latin-1, so the two readings are never mixed.
 */
#include "midi/text_encoding.h"

#include <cstddef>
#include <cstdint>

namespace midi {

namespace {

// The length of the well-formed UTF-8 sequence at `text[at]`, or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    // Checks the bound before reading, so a sequence cut off by the end of the text counts as
    // malformed.
    const auto continues = [&](std::size_t i) { return at + i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out, as they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continues(1) || !continues(2))
            return 0;
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continues(1) || !continues(2) || !continues(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0; // overlong, or above U+10FFFF
        return 4;
    }
    // A stray continuation byte, C0, C1, or F5 and above.
    return 0;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    // An empty text never enters the loop and is valid.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string utf8FromStoredText(std::string_view stored)
{
    if (isValidUtf8(stored))
        return std::string(stored);
    std::string text;
    // Enough for the worst case, where every byte becomes two.
    text.reserve(stored.size() * 2);
    for (const char c : stored) {
        const auto latin1 = static_cast<std::uint8_t>(c);
        if (latin1 < 0x80) {
            text += c;
        } else {
            // The top two bits go into the lead byte, the lower six into the next: E9 becomes C3
            // A9.
            text += static_cast<char>(0xC0 | (latin1 >> 6));
            text += static_cast<char>(0x80 | (latin1 & 0x3F));
        }
    }
    return text;
}

} // namespace midi
