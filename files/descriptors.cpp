/*
 * Wraps the descriptor calls in two parallel sets, one picked at compile time by _WIN32, followed
 * by the reading, writing and closing that both share. No state is kept here: the caller owns a
 * descriptor that an opening or duplicating call returns and must hand it to closeDescriptor.
 */
#include "files/descriptors.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>

#include "files/FileNames.h"
#endif

namespace files {

#ifdef _WIN32
int createForWriting(const std::string& path)
{
    return ::_wopen(pathFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int openForReading(const std::string& path)
{
    return ::_wopen(pathFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int duplicate(int descriptor)
{
    return ::_dup(descriptor);
}

std::int64_t seekTo(int descriptor, std::int64_t offset, int whence)
{
    return ::_lseeki64(descriptor, offset, whence);
}

int flushToDisk(int descriptor)
{
    return ::_commit(descriptor);
}

std::int64_t sizeOf(int descriptor)
{
    struct _stat64 status {};
    return ::_fstat64(descriptor, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}
#else
int createForWriting(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int openForReading(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int duplicate(int descriptor)
{
    // Takes the lowest free number; the duplicate shares its file position with the original, so a
    // seek through one moves both.
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

std::int64_t seekTo(int descriptor, std::int64_t offset, int whence)
{
    return ::lseek(descriptor, static_cast<off_t>(offset), whence);
}

int flushToDisk(int descriptor)
{
    return ::fsync(descriptor);
}

std::int64_t sizeOf(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}
#endif

std::int64_t readFrom(int descriptor, void* bytes, std::size_t count)
{
    for (;;) {
        // Clamped before the cast, since a count of 2^32 would turn into 0 as a 32-bit unsigned
        // and read like the end of the file. A request for 3 GiB moves at most 1 GiB, so callers
        // go on from the returned number.
        const auto done = ::read(descriptor, bytes, static_cast<unsigned>(std::min(count, kLongestTransfer)));
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

std::int64_t writeTo(int descriptor, const void* bytes, std::size_t count)
{
    for (;;) {
        const auto done = ::write(descriptor, bytes, static_cast<unsigned>(std::min(count, kLongestTransfer)));
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

int closeDescriptor(int descriptor)
{
    return ::close(descriptor);
}

} // namespace files
