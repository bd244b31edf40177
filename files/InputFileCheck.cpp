/*
 * Turns what lookAtFile finds at a path into sentences for the user, both for files to be read and
 * for targets to be replaced. The checks run in order: lookup error, kind, then size, and the
 * first that fails supplies the text. An empty string means no objection.
 */
#include "files/InputFileCheck.h"

#include <cerrno>
#include <cstring>

#include "files/FileNames.h"

namespace files {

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

std::string tooLargeRefusal(const std::string& name, const SizeLimit& limit)
{
    return quoted(name) + " is larger than " + limit.text + ", " + limit.beyond + "; it was not read.";
}

std::string outOfMemoryRefusal(const std::string& name)
{
    return quoted(name) + " was not read: there is not enough memory to read it.";
}

std::string refusalToRead(const std::string& path, const SizeLimit& limit, std::uint64_t& size)
{
    // Stays 0 on every refusal; the size found is handed out only once all checks have passed.
    size = 0;
    const std::string name = fileNameOf(path);
    FileKind kind = FileKind::other;
    std::uint64_t found = 0;
    // ENOENT alone gets the longer search for a missing folder; other errors use the system's
    // text.
    if (const int error = lookAtFile(path, kind, found); error != 0)
        return "Cannot open " + quoted(name) + ": " + (error == ENOENT ? missingPartText(path) : std::strerror(error)) +
               ".";
    if (kind != FileKind::regular)
        return quoted(name) + " is " + kindOf(kind) + ", not a file; it was not read.";
    // A file of exactly limit.bytes is accepted; one byte more is refused.
    if (found > limit.bytes)
        return tooLargeRefusal(name, limit);
    size = found;
    return {};
}

std::string refusalToReplace(const std::string& path)
{
    FileKind kind = FileKind::other;
    std::uint64_t size = 0;
    // A failed lookup also gives the empty answer, so only a path known to be something other than
    // a regular file is objected to here.
    if (lookAtFile(path, kind, size) != 0 || kind == FileKind::regular)
        return {};
    return std::string("it is ") + kindOf(kind) + ", not a file";
}

} // namespace files
