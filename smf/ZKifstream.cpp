#include "smf/ZKifstream.h"

#include <cerrno>
#include <cstring>

#include "files/FileNames.h"

ZKifstream::ZKifstream(const char* path, const files::SizeLimit& limit)
{
    m_refusal = files::refusalToRead(path, limit, m_fileSize);
    if (!m_refusal.empty())
        return;
    errno = 0;
    open(files::pathFromUtf8(path), std::ios::in | std::ios::binary);
    if (!is_open())
        m_refusal = "Cannot open \"" + files::fileNameOf(path) + "\": " + std::strerror(errno != 0 ? errno : EIO) + ".";
}

ZKifstream::ZKifstream() = default;

ZKifstream::~ZKifstream() = default;
