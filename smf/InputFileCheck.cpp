#include "smf/InputFileCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_NONBLOCK
#define O_NONBLOCK 0 // no FIFOs to wait on where it is missing
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace smf {

namespace {

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The kind of a file that is not a regular one, as the refusal names it.
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a directory";
#ifdef S_ISFIFO
    if (S_ISFIFO(mode)) return "a FIFO";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(mode)) return "a socket";
#endif
    if (S_ISCHR(mode)) return "a device";
#ifdef S_ISBLK
    if (S_ISBLK(mode)) return "a device";
#endif
    return "not a regular file";
}

} // namespace

std::string fileNameOf(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

std::string tooLargeRefusal(const std::string& name)
{
    return quoted(name) + " is larger than " + kMaxDumpFileText +
           ", more than any dump; it was not read.";
}

std::string refusalToRead(const std::string& path, std::uint64_t& size)
{
    size = 0;
    const std::string name = fileNameOf(path);
    // O_NONBLOCK: opening a FIFO that has no writer must not wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_BINARY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENXIO) return quoted(name) + " is a device or a socket, not a file; it was not read.";
        return "Cannot open " + quoted(name) + ": " + std::strerror(error) + ".";
    }
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    const int error = errno;
    ::close(fd);
    if (!known) return "Cannot open " + quoted(name) + ": " + std::strerror(error) + ".";
    if (!S_ISREG(status.st_mode)) {
        const char* kind = kindOf(status.st_mode);
        return quoted(name) + " is " + kind + ", not a file; it was not read.";
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMaxDumpFileBytes) return tooLargeRefusal(name);
    size = static_cast<std::uint64_t>(status.st_size);
    return {};
}

} // namespace smf
