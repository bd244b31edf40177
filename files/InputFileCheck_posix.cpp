// The POSIX half of lookAtFile (InputFileCheck.h).
#include "files/InputFileCheck.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_CLOEXEC
// Where the flag is missing, 0 leaves the open flags below unchanged.
#define O_CLOEXEC 0
#endif

namespace files {

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::regular;
    if (S_ISDIR(mode))
        return FileKind::directory;
    if (S_ISFIFO(mode))
        return FileKind::fifo;
    if (S_ISSOCK(mode))
        return FileKind::socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::device;
    return FileKind::other;
}

} // namespace

int lookAtFile(const std::string& path, FileKind& kind, std::uint64_t& size)
{
    // O_NONBLOCK: opening a FIFO that has no writer must not wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ENXIO means something exists at the path but cannot be opened this way: a socket, or a
        // device file with no device behind it. That counts as a successful look, with a kind the
        // caller can refuse by name.
        if (error != ENXIO)
            return error;
        kind = FileKind::deviceOrSocket;
        return 0;
    }
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    // Saved before close, which may overwrite errno; it has meaning only when fstat failed.
    const int error = errno;
    ::close(fd);
    if (!known)
        return error;
    // Taken from the open descriptor, so kind and size describe the same file even if the path is
    // renamed meanwhile.
    kind = kindOf(status.st_mode);
    size = static_cast<std::uint64_t>(status.st_size);
    return 0;
}

} // namespace files
