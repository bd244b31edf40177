// The Windows half of Console.h.
#include "companion/Console.h"

#include <filesystem>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include <windows.h>
#include <shellapi.h>

namespace companion {

namespace {

std::string utf8(const wchar_t* text)
{
    const std::u8string name = std::filesystem::path(text).u8string();
    return std::string(name.begin(), name.end());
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

void standardStreamsCarryBytes()
{
    std::fflush(stdout);
    ::_setmode(_fileno(stdin), _O_BINARY);
    // A console keeps text mode: its lines end in CRLF, as consoles expect.
    if (!standardOutputIsTerminal())
        ::_setmode(_fileno(stdout), _O_BINARY);
}

bool standardOutputIsTerminal()
{
    // A console, not a file, a pipe or the NUL device (which _isatty also
    // calls a character device).
    DWORD mode = 0;
    return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(_fileno(stdout))), &mode) != 0;
}

const char* terminalInputName()
{
    return "CONIN$";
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

int endProgram(int status)
{
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    return status;
}

} // namespace companion
