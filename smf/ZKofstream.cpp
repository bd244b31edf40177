/*
 * Writes bytes to a descriptor through one block of memory. Short runs collect in m_block until it
 * fills up or until a sync, seek or close sends them out through flushBlock and writeAll. Runs of
 * a whole block or more go past the block once it has been flushed. The first error number stays
 * in m_error, while the stream above learns of a failure from the return values. The destructor
 * closes an open file without a report, so a caller who needs the result calls close() first.
 */
#include "smf/ZKofstream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <cstdio>

#include "files/descriptors.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

} // namespace

ZKofstream::DescriptorBuffer::DescriptorBuffer() : m_block(kBlockSize)
{
    setp(m_block.data(), m_block.data() + m_block.size());
}

void ZKofstream::DescriptorBuffer::open(int descriptor, int openError, files::FileWrites writes)
{
    m_descriptor = descriptor;
    m_writes = std::move(writes);
    if (descriptor < 0)
        failed(openError);
}

bool ZKofstream::DescriptorBuffer::failed(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    return false;
}

bool ZKofstream::DescriptorBuffer::writeAll(const char* bytes, std::size_t count)
{
    if (m_descriptor < 0)
        return failed(EBADF);
    while (count > 0) {
        // A write may take only part: of 100 bytes with 60 written, 40 go round again. An answer
        // of 0 counts as an error, or the loop might not end.
        const std::int64_t written = m_writes.write(m_descriptor, bytes, count);
        if (written <= 0)
            return failed(written < 0 ? errno : EIO);
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ZKofstream::DescriptorBuffer::flushBlock()
{
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    // The block is emptied before the write, so bytes that fail to go out are not tried again.
    setp(m_block.data(), m_block.data() + m_block.size());
    return pending == 0 || writeAll(m_block.data(), pending);
}

ZKofstream::DescriptorBuffer::int_type ZKofstream::DescriptorBuffer::overflow(int_type c)
{
    if (!flushBlock())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

std::streamsize ZKofstream::DescriptorBuffer::xsputn(const char* bytes, std::streamsize count)
{
    const auto n = static_cast<std::size_t>(count);
    // With 65000 bytes waiting, 536 are free; a run of 1000 flushes those 65000 and is then copied
    // into the empty block.
    if (n < static_cast<std::size_t>(epptr() - pptr())) {
        traits_type::copy(pptr(), bytes, n);
        pbump(static_cast<int>(n));
        return count;
    }
    if (!flushBlock())
        return 0;
    if (n < m_block.size()) {
        traits_type::copy(pptr(), bytes, n);
        pbump(static_cast<int>(n));
        return count;
    }
    return writeAll(bytes, n) ? count : 0; // a long run goes out at once
}

int ZKofstream::DescriptorBuffer::sync()
{
    return flushBlock() ? 0 : -1;
}

ZKofstream::DescriptorBuffer::pos_type
ZKofstream::DescriptorBuffer::seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode)
{
    // Waiting bytes belong at the old position, so even asking for the position flushes them.
    if (!flushBlock() || m_descriptor < 0)
        return pos_type(off_type(-1));
    const int whence = direction == std::ios_base::beg   ? SEEK_SET
                       : direction == std::ios_base::cur ? SEEK_CUR
                                                         : SEEK_END;
    const std::int64_t position = files::seekTo(m_descriptor, static_cast<std::int64_t>(offset), whence);
    if (position < 0) {
        failed(errno);
        return pos_type(off_type(-1));
    }
    return pos_type(static_cast<off_type>(position));
}

ZKofstream::DescriptorBuffer::pos_type ZKofstream::DescriptorBuffer::seekpos(pos_type position,
                                                                             std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

bool ZKofstream::DescriptorBuffer::close()
{
    if (m_descriptor < 0)
        return false;
    const bool flushed = flushBlock();
    const int descriptor = m_descriptor;
    // Cleared after the flush, which needs it, and before the closing, so that a second call
    // cannot close the same number twice.
    m_descriptor = -1;
    if (files::closeDescriptor(descriptor) != 0)
        return failed(errno);
    return flushed;
}

ZKofstream::ZKofstream(const char* path) : std::ostream(nullptr)
{
    errno = 0;
    const int descriptor = files::createForWriting(path);
    m_buffer.open(descriptor, errno);
    // Attaching the buffer clears the stream's state, so failbit has to be set after it.
    rdbuf(&m_buffer);
    if (descriptor < 0)
        setstate(std::ios::failbit);
}

ZKofstream::ZKofstream(int descriptor, files::FileWrites writes) : std::ostream(nullptr)
{
    errno = 0;
    const int copy = descriptor >= 0 ? files::duplicate(descriptor) : -1;
    // errno tells why duplicating failed; with a negative descriptor nothing was tried, so EBADF
    // is given.
    m_buffer.open(copy, descriptor >= 0 ? errno : EBADF, std::move(writes));
    rdbuf(&m_buffer);
    if (copy < 0)
        setstate(std::ios::failbit);
}

ZKofstream::~ZKofstream()
{
    if (is_open())
        m_buffer.close();
}

void ZKofstream::close()
{
    if (!m_buffer.close())
        setstate(std::ios::failbit);
}
