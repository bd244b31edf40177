#pragma once

// What the windowed programs do with their command line before Qt starts:
// --help and --version are answered in the terminal, and where no display
// can show the window the program says so and ends, instead of Qt's abort
// ("could not connect to display", status 134). Nothing here uses Qt.

#include <optional>

struct WindowProgram {
    const char* name;          // "ferrowick"
    const char* product;       // "Ferrowick"
    const char* windowVersion; // the window's text, "Version 3.5"
    const char* help;          // the --help text
};

// The exit status when the program ends here, before any window: 0 after
// --help or --version, 1 without a display. Qt's own -platform option and
// QT_QPA_PLATFORM (offscreen, vnc, ...) choose where the window goes.
std::optional<int> endBeforeWindow(int argc, char** argv, const WindowProgram& program);
