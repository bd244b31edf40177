#pragma once

// The texts of a MIDI file (track and instrument names) are bytes. We write
// them as UTF-8 and read them as UTF-8 wherever they are valid UTF-8; a text
// that is not (Latin-1 from an older tool) is shown as Latin-1, so that
// every byte stands for one character and none is lost or replaced.

#include <string>
#include <string_view>

namespace midi {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// The text as UTF-8 to show: `stored` itself when it is valid UTF-8, else
// each of its bytes as the Latin-1 character of that number.
std::string utf8FromStoredText(std::string_view stored);

} // namespace midi
