// The Windows half of Console.h.
#include "ferrowick/cli/Console.h"

#include <io.h>
#include <stdio.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

namespace companion {

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

Utf8Console::Utf8Console() : m_savedCodePage(::GetConsoleOutputCP())
{
    if (m_savedCodePage != 0)
        ::SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console()
{
    if (m_savedCodePage != 0)
        ::SetConsoleOutputCP(m_savedCodePage);
}

bool standardOutputIsTerminal()
{
    // A console, not a file, a pipe or the NUL device (which _isatty also
    // calls a character device).
    DWORD mode = 0;
    return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(_fileno(stdout))), &mode) != 0;
}

std::string lineEraser(const std::string& shown)
{
    // One column per character: count the bytes that start a UTF-8 character.
    std::size_t columns = 0;
    for (unsigned char byte : shown)
        if ((byte & 0xC0) != 0x80)
            ++columns;
    return "\r" + std::string(columns, ' ') + "\r";
}

} // namespace companion
