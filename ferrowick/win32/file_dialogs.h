#pragma once

// The standard Open and Save As boxes (comdlg32), with names in UTF-8.

#include <windows.h>

#include <string>

// `filter` as the windows give it: "MIDI Files (*.mid)", several of them
// separated by ";;". Empty when the user cancels.
std::string askOpenPath(HWND owner, const char* filter);
// `suggested` is the name the box starts with.
std::string askSavePath(HWND owner, const char* filter, const char* defaultExtension, const std::string& suggested);

// The same filter in the boxes' own form: "Name\0pattern;pattern\0...\0".
std::wstring openFileNameFilter(const char* filter);
