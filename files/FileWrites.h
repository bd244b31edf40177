#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "files/descriptors.h"

namespace files {

// The two calls by which a save puts its bytes on the disk. A save takes
// them from its ReplacingFile, so that a test can hand in calls that fail
// part way (a full disk, a flush that fails) where no real disk would.
// Each answers as writeTo and flushToDisk do: -1 with errno set on failure.
struct FileWrites {
    std::function<std::int64_t(int descriptor, const void* bytes, std::size_t count)> write = writeTo;
    std::function<int(int descriptor)> flush = flushToDisk;
};

} // namespace files
