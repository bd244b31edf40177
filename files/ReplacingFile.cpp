// What both halves of ReplacingFile share (ReplacingFile_posix.cpp,
// ReplacingFile_win32.cpp): the texts of a failed save.
#include "files/ReplacingFile.h"

#include <cerrno>
#include <cstring>

#include "files/FileNames.h"

namespace files {

std::string writeFailureReason(int error)
{
    if (error == EFBIG)
        return "the file would exceed the size limit";
    // An error of 0 would read as success in the message, so EIO replaces it.
    return std::strerror(error != 0 ? error : EIO);
}

namespace {

std::string cannotSave(const std::string& name, const std::string& reason)
{
    return "Cannot save \"" + name + "\": " + reason + ".";
}

} // namespace

std::string saveFailureText(const std::string& path, const std::string& reason)
{
    return cannotSave(fileNameOf(path), reason);
}

std::string ReplacingFile::failureText(const std::string& reason) const
{
    return cannotSave(m_targetName, reason);
}

// Harmless after a successful commit, which leaves no descriptor or temporary path to discard.
ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::fail()
{
    // Call it straight after the failing step, before another call can change errno.
    m_error = errno != 0 ? errno : EIO;
    return false;
}

std::string ReplacingFile::reason() const
{
    // A text set by the constructor wins over the one derived from m_error.
    if (!m_reason.empty())
        return m_reason;
    return m_error == ENOENT ? missingPartText(m_targetPath) : writeFailureReason(m_error);
}

} // namespace files
