/*
 * Decides whether a dump file may be read and words the refusal. refusalToRead tests the look's
 * error first, then the kind, then the size, since each value means something only once the test
 * before it has passed. The caller's size stays 0 on a refusal.
 */
#include "smf/InputFileCheck.h"

#include <cstring>

#include "smf/FileNames.h"

namespace smf {

namespace {

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The kind of a file that is not a regular one, as the refusal names it.
const char* kindOf(FileKind kind)
{
    switch (kind) {
    case FileKind::directory: return "a directory";
    case FileKind::fifo: return "a FIFO";
    case FileKind::socket: return "a socket";
    case FileKind::device: return "a device";
    case FileKind::deviceOrSocket: return "a device or a socket";
    default: return "not a regular file";
    }
}

} // namespace

std::string fileNameOf(const std::string& path)
{
    const std::string name = utf8FromPath(pathFromUtf8(path).filename());
    // A path such as "dumps/" has an empty last component, so the message shows the whole path
    // instead.
    return name.empty() ? path : name;
}

std::string tooLargeRefusal(const std::string& name)
{
    return quoted(name) + " is larger than " + kMaxDumpFileText + ", more than any dump; it was not read.";
}

std::string refusalToRead(const std::string& path, std::uint64_t& size)
{
    size = 0;
    const std::string name = fileNameOf(path);
    FileKind kind = FileKind::other;
    std::uint64_t found = 0;
    if (const int error = lookAtFile(path, kind, found); error != 0)
        return "Cannot open " + quoted(name) + ": " + std::strerror(error) + ".";
    if (kind != FileKind::regular)
        return quoted(name) + " is " + kindOf(kind) + ", not a file; it was not read.";
    // A file of exactly 256 << 20 = 268,435,456 bytes still passes.
    if (found > kMaxDumpFileBytes)
        return tooLargeRefusal(name);
    size = found;
    return {};
}

} // namespace smf
