#pragma once

// Texts are UTF-8 inside the programs and UTF-16 at the Windows API; a
// stored text that is not UTF-8 is taken as Latin-1 (midi/text_encoding.h).

#include <string>
#include <string_view>

std::wstring wide(std::string_view stored);
std::string utf8(std::wstring_view text);
