#pragma once

// What an input file must be before any byte of it is read: a regular file
// within the reader's size limit. FIFOs, devices and folders are refused at
// once, without waiting on them, and so are files larger than the limit.

#include <cstdint>
#include <string>

namespace files {

// The largest input a reader takes, and the words its refusal uses.
struct SizeLimit {
    std::uint64_t bytes;
    const char* text;   // the limit as people read it: "256 MiB"
    const char* beyond; // what a larger file would be: "more than any dump"
};

// Looks at `path` without blocking on it. An empty answer: it is a regular
// file within `limit`, with `size` bytes. Otherwise the reason, a sentence
// that names the file by its last component.
std::string refusalToRead(const std::string& path, const SizeLimit& limit, std::uint64_t& size);

// Why `path` cannot be replaced by a file, to follow "Cannot save "NAME": ":
// "it is a directory, not a file", naming the kind as a refused input does;
// empty for a regular file or none at all.
std::string refusalToReplace(const std::string& path);

// "\"NAME\" is larger than 256 MiB, ...": the refusal of an input beyond `limit`.
std::string tooLargeRefusal(const std::string& name, const SizeLimit& limit);

// "\"NAME\" was not read: there is not enough memory ...": the refusal of an
// input that needs more memory than the program can have, as a file of
// millions of tiny messages can.
std::string outOfMemoryRefusal(const std::string& name);

// What a path is, as each system's half tells it without blocking
// (InputFileCheck_posix.cpp, InputFileCheck_win32.cpp).
enum class FileKind { regular, directory, fifo, socket, device, deviceOrSocket, other };

// 0 and the kind (and for a regular file its size), or the errno value of
// why the path could not be looked at.
int lookAtFile(const std::string& path, FileKind& kind, std::uint64_t& size);

} // namespace files
