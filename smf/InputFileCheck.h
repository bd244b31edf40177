#pragma once

// What a dump file must be before any byte of it is read: a regular file of
// at most kMaxDumpFileBytes. FIFOs, devices and folders are refused at once,
// without waiting on them, and so are files larger than any dump.

#include <cstdint>
#include <string>

namespace smf {

// The largest dump file read, far beyond any real dump (the biggest are a few MiB).
constexpr std::uint64_t kMaxDumpFileBytes = std::uint64_t{256} << 20;
constexpr const char* kMaxDumpFileText = "256 MiB";

// Looks at `path` without blocking on it. An empty answer: it is a regular
// file of at most kMaxDumpFileBytes, with `size` bytes. Otherwise the reason,
// a sentence that names the file by its last component.
std::string refusalToRead(const std::string& path, std::uint64_t& size);

// "\"NAME\" is larger than 256 MiB, ...": the refusal of a dump that is too large.
std::string tooLargeRefusal(const std::string& name);

// The path's last component, as the messages name a file (UTF-8).
std::string fileNameOf(const std::string& path);

// What a path is, as each system's half tells it without blocking
// (InputFileCheck_posix.cpp, InputFileCheck_win32.cpp).
enum class FileKind { regular, directory, fifo, socket, device, deviceOrSocket, other };

// 0 and the kind (and for a regular file its size), or the errno value of
// why the path could not be looked at.
int lookAtFile(const std::string& path, FileKind& kind, std::uint64_t& size);

} // namespace smf
