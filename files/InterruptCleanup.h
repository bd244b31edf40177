#pragma once

// Temporary files that an interrupt of the program must not leave behind:
// Ctrl+C, Ctrl+Break, closing the console window, logging off. While a file
// is held here, an interrupt removes it before the program ends; a file that
// is still being written (and so cannot be removed yet) is removed by its
// owner, who learns of the interrupt from interruptPending() and then
// gives up instead of finishing.
//
// Only Windows has a half here (a console control handler,
// InterruptCleanup_win32.cpp), used by ReplacingFile_win32.cpp; on POSIX
// systems ReplacingFile_posix.cpp's signal handler does this work.

#include <chrono>
#include <string>

namespace files::interrupts {

// Has interrupts handled from now on (guardSavesAgainstSignals calls it);
// holding a file installs the handler too.
void installHandler();

// `notice` goes to standard error when an interrupt removes the file.
void holdTemporaryFile(const std::string& path, const std::string& notice);
void releaseTemporaryFile(const std::string& path);

// True once an interrupt has come: the program is about to end.
bool interruptPending();

// What the handler does on an interrupt: marks it pending, removes every
// held file it can, and waits up to `wait` for the owners of the others to
// release them. True when none is left.
bool cleanUpForInterrupt(std::chrono::milliseconds wait);

} // namespace files::interrupts
