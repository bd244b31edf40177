#pragma once

// A progress bar that shows a short text across its middle (the figures of
// a running transmission): the bar's own window text, drawn over the bar
// after the system has drawn it, so that a test reads it back as the text.

#include <windows.h>

#include <string>

// Once, after the bar is made.
void showTextOnProgressBar(HWND bar);
// The text in UTF-8; empty shows the bar alone.
void setProgressBarText(HWND bar, const std::string& text);
