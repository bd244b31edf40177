/*
 * Words numbers and failed port calls for messages; the two error functions differ only in the
 * port layer function they hand to errorText.
 */
#include "ports/port_texts.h"

using namespace portlayer;

std::string groupedNumber(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    // Signed, so that a short number ends the loop at once: "12" starts at 2 - 3 = -1, while
    // "131078" starts at 3 and gets one comma.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

std::string hexText(std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Runs at least once, so that 0 gives "0".
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

namespace {

std::string errorText(MMRESULT result, MMRESULT (*getText)(MMRESULT, char*, UINT))
{
    char text[MAXERRORLENGTH] = {};
    if (getText(result, text, MAXERRORLENGTH) != MMSYSERR_NOERROR || text[0] == '\0')
        return "The MIDI system reported error " + std::to_string(result) + ".";
    return text;
}

} // namespace

std::string outputErrorText(MMRESULT result)
{
    return errorText(result, midiOutGetErrorText);
}

std::string inputErrorText(MMRESULT result)
{
    return errorText(result, midiInGetErrorText);
}
