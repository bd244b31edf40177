#pragma once

// File names are UTF-8 strings everywhere in these programs (the command
// line, the dialogs, the messages). These turn them into the system's own
// path names: the same bytes on POSIX, UTF-16 on Windows, where a narrow
// name would go through the ANSI code page and lose what it lacks.

#include <filesystem>
#include <string>

namespace files {

std::filesystem::path pathFromUtf8(const std::string& name);
std::string utf8FromPath(const std::filesystem::path& path);

// The path's last component, as the messages name a file (UTF-8).
std::string fileNameOf(const std::string& path);

// Why `path` cannot be opened when the system says "No such file or
// directory": "the folder \"a/b\" does not exist" when a folder on the way
// is missing (the first one, as given), else the system's text.
std::string missingPartText(const std::string& path);

// The path's extension in lower case, with its dot: ".syx".
std::string lowerCaseExtension(const std::string& path);

#ifdef _WIN32
// The errno value closest to a Windows error (GetLastError), for the messages.
int errnoFromWindowsError(unsigned long error);
#endif

} // namespace files
