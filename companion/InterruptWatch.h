#pragma once

// While one of these lives, the first Ctrl-C (SIGINT; on Windows the
// console's Ctrl-C or Ctrl-Break) does not end the program: it is only
// noted, for the program to stop at a point of its own choosing (a
// transmission after the message on its way). A second one ends the program
// as the signal's previous handler would. The POSIX half is
// InterruptWatch_posix.cpp, the Windows half InterruptWatch_win32.cpp.
//
// One watch at a time: the signal handler can reach only one flag of static
// storage.

namespace companion {

class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True once Ctrl-C came while this watch lived. Any thread may ask.
    bool interrupted() const;
};

} // namespace companion
