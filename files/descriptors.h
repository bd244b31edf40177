#pragma once

// The descriptor calls that differ between the systems, for the streams of
// both file formats: Windows names files in UTF-16, translates line ends
// unless told not to, seeks beyond 2 GiB only with _lseeki64, and reads and
// writes at most an unsigned int at a time. Each answers as its POSIX call
// does: -1 with errno set on failure.

#include <cstddef>
#include <cstdint>
#include <string>

namespace files {

// The most one readFrom or writeTo moves.
constexpr std::size_t kLongestTransfer = std::size_t{1} << 30;

// Creates (or empties) a file for writing, by its UTF-8 name.
int createForWriting(const std::string& path);
// Opens an existing file for reading, by its UTF-8 name.
int openForReading(const std::string& path);
// A duplicate that is not inherited by child processes.
int duplicate(int descriptor);
std::int64_t seekTo(int descriptor, std::int64_t offset, int whence);
// At most kLongestTransfer bytes; EINTR is retried.
std::int64_t readFrom(int descriptor, void* bytes, std::size_t count);
std::int64_t writeTo(int descriptor, const void* bytes, std::size_t count);
// The size of the open file, -1 when it cannot be told.
std::int64_t sizeOf(int descriptor);
// Puts what was written on the disk (fsync; _commit on Windows).
int flushToDisk(int descriptor);
int closeDescriptor(int descriptor);

} // namespace files
