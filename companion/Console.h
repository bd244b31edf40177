#pragma once

// What the companions' terminal differs in between the systems. The POSIX
// half is Console_posix.cpp, the Windows half Console_win32.cpp.

#include <cstddef>
#include <string>
#include <vector>

namespace companion {

// The command line after the program's name, in UTF-8 (on Windows from the
// wide command line, whatever the code page).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// While one of these lives, the console shows the programs' UTF-8 output as
// such (on Windows it switches the console's output code page, and back).
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned m_savedCodePage = 0;
};

// Standard input and output carry dumps byte for byte ('-'). On Windows
// they leave text mode, which turns 0A into 0D 0A and ends input at 1A, so
// that text lines in files and pipes end in LF alone; output to a console
// stays in text mode, its lines ending in CRLF. Both companions call it
// first, so that their output is alike.
void standardStreamsCarryBytes();

// True when standard output is an interactive terminal (progress lines).
bool standardOutputIsTerminal();

// The name under which the process's terminal opens for reading: /dev/tty,
// or CONIN$ on Windows.
const char* terminalInputName();

// What puts the cursor back at the start of a line that shows `shown`, with
// the line blank: an erase sequence on POSIX terminals; on Windows, where a
// console may not know the sequences, spaces over the text.
std::string lineEraser(const std::string& shown);

// What main returns: the status. On Windows the process ends here, with
// the status, once the output is flushed: the teardown of the process (the
// MIDI driver's own) must not change it. Wine's winmm over ALSA was seen to
// crash there, turning every result into status 139.
int endProgram(int status);

} // namespace companion
