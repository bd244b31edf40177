/*
 * Converts UTF-8 names to the system's path type and back, and builds on that pair the name,
 * extension and missing-folder texts used in messages. Names go through std::filesystem::path for
 * splitting, so separators and roots follow the platform's rules. On Windows, system error codes
 * are also reduced to errno values, so that both platforms share one set of message texts.
 */
#include "files/FileNames.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>

#ifdef _WIN32
#include <cerrno>

#include <windows.h>
#endif

namespace files {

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

std::string fileNameOf(const std::string& path)
{
    const std::string name = utf8FromPath(pathFromUtf8(path).filename());
    // A path ending in a separator, such as "dumps/", has an empty last component; the whole path
    // then stands in, so a message still names something.
    return name.empty() ? path : name;
}

std::string missingPartText(const std::string& path)
{
    // The first folder on the way that does not exist.
    const std::filesystem::path given = pathFromUtf8(path);
    // From the root: a drive alone ("C:") names the drive's current folder.
    std::filesystem::path folder = given.root_path();
    // The last component is left out, since only folders are tested here. With "a/b/c.syx" and
    // only "a" present, the loop passes "a" and reports "a/b".
    for (const auto& part : given.parent_path().relative_path()) {
        folder /= part;
        std::error_code ignored;
        if (!std::filesystem::exists(folder, ignored))
            return "the folder \"" + utf8FromPath(folder) + "\" does not exist";
    }
    return std::strerror(ENOENT);
}

std::string lowerCaseExtension(const std::string& path)
{
    std::string extension = utf8FromPath(pathFromUtf8(path).extension());
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of non-ASCII UTF-8 can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

#ifdef _WIN32
int errnoFromWindowsError(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    // Unlisted codes become EIO, so the result is never 0, which callers read as success.
    default: return EIO;
    }
}
#endif

} // namespace files
