#include "win32/wide_text.h"

#include <windows.h>

#include "midi/text_encoding.h"

std::wstring wide(std::string_view stored)
{
    if (stored.empty())
        return {};
    // A text that is no UTF-8 (a name another tool stored) shows as Latin-1:
    // no character is replaced, and the text is never cut short.
    const std::string utf8 = midi::utf8FromStoredText(stored);
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}

std::string utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}
