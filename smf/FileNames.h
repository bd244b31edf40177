#pragma once

// File names are UTF-8 strings everywhere in these programs (the command
// line, the dialogs, the messages). These turn them into the system's own
// path names: the same bytes on POSIX, UTF-16 on Windows, where a narrow
// name would go through the ANSI code page and lose what it lacks.

#include <filesystem>
#include <string>

std::filesystem::path pathFromUtf8(const std::string& name);
std::string utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
// The errno value closest to a Windows error (GetLastError), for the messages.
int errnoFromWindowsError(unsigned long error);
#endif
