/*
 * Opens a file for reading only after refusalToRead has accepted it, and owns the descriptor until
 * destruction. A failure at either step leaves the descriptor at -1 and a sentence in m_refusal.
 */
#include "files/InputFile.h"

#include <cerrno>
#include <cstring>

#include "files/FileNames.h"
#include "files/descriptors.h"

namespace files {

InputFile::InputFile(const std::string& path, const SizeLimit& limit)
    : m_name(fileNameOf(path)), m_extension(lowerCaseExtension(path)), m_limit(limit)
{
    m_refusal = refusalToRead(path, limit, m_size);
    if (!m_refusal.empty())
        return;
    // Cleared so that a stale errno cannot be reported; if the open sets none, EIO stands in.
    errno = 0;
    m_descriptor = openForReading(path);
    if (m_descriptor < 0)
        m_refusal = "Cannot open \"" + m_name + "\": " + std::strerror(errno != 0 ? errno : EIO) + ".";
}

InputFile::~InputFile()
{
    if (m_descriptor >= 0)
        closeDescriptor(m_descriptor);
}

} // namespace files
