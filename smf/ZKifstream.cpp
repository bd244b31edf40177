#include "smf/ZKifstream.h"

#include <cerrno>
#include <cstring>

#include "smf/FileNames.h"
#include "smf/InputFileCheck.h"

ZKifstream::ZKifstream(const char* path)
{
    m_refusal = smf::refusalToRead(path, m_fileSize);
    if (!m_refusal.empty())
        return;
    errno = 0;
    open(pathFromUtf8(path), std::ios::in | std::ios::binary);
    if (!is_open())
        m_refusal = "Cannot open \"" + smf::fileNameOf(path) + "\": " + std::strerror(errno != 0 ? errno : EIO) + ".";
}

ZKifstream::ZKifstream() = default;

ZKifstream::~ZKifstream() = default;
