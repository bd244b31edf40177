/*
 * Converts file names between UTF-8 and system paths; on Windows they pass through char8_t
 * strings, which std::filesystem reads as UTF-8 whatever the code page.
 */
#include "smf/FileNames.h"

std::filesystem::path pathFromUtf8(const std::string& name)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
    return std::filesystem::path(name);
#endif
}

std::string utf8FromPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
#else
    return path.string();
#endif
}

std::string utf8FileName(const std::string& path)
{
    return utf8FromPath(pathFromUtf8(path).filename());
}
