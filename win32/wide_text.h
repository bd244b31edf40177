#pragma once

// Texts are UTF-8 inside the programs and UTF-16 at the Windows API.

#include <string>
#include <string_view>

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);
