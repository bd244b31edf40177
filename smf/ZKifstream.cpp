/*
 * Reads raw bytes through its own copy of a descriptor, with no buffer beyond one peeked byte. The
 * constructors that take a file hand the copy to start(), which puts it into m_buffer only when
 * the size is known and the position is at 0; from then on m_buffer closes it. Block reads reach
 * xsgetn and single bytes underflow or uflow, and all three share the peeked byte with seekoff. A
 * file that cannot be used leaves failbit set and the reason in m_refusal.
 */
#include "smf/ZKifstream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/descriptors.h"

ZKifstream::DescriptorBuffer::~DescriptorBuffer()
{
    if (m_descriptor >= 0)
        files::closeDescriptor(m_descriptor);
}

ZKifstream::DescriptorBuffer::int_type ZKifstream::DescriptorBuffer::underflow()
{
    // No get area is set up, so the byte is kept here and repeated peeks answer it without reading
    // on.
    if (!m_hasPeeked) {
        if (m_descriptor < 0 || files::readFrom(m_descriptor, &m_peeked, 1) != 1)
            return traits_type::eof();
        m_hasPeeked = true;
    }
    return traits_type::to_int_type(m_peeked);
}

ZKifstream::DescriptorBuffer::int_type ZKifstream::DescriptorBuffer::uflow()
{
    const int_type next = underflow();
    m_hasPeeked = false;
    return next;
}

std::streamsize ZKifstream::DescriptorBuffer::xsgetn(char* bytes, std::streamsize count)
{
    std::streamsize done = 0;
    // The peeked byte has already left the descriptor and has to come first, or it would be lost.
    if (m_hasPeeked && count > 0) {
        bytes[done++] = m_peeked;
        m_hasPeeked = false;
    }
    while (done < count && m_descriptor >= 0) {
        const std::int64_t arrived =
            files::readFrom(m_descriptor, bytes + done, static_cast<std::size_t>(count - done));
        if (arrived < 0 && m_error == 0)
            m_error = errno != 0 ? errno : EIO;
        if (arrived <= 0)
            break; // the end of the file, or a read error: the caller sees a short count
        done += static_cast<std::streamsize>(arrived);
    }
    return done;
}

ZKifstream::DescriptorBuffer::pos_type
ZKifstream::DescriptorBuffer::seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode)
{
    if (m_descriptor < 0)
        return pos_type(off_type(-1));
    // After a peek at offset 10 the descriptor stands at 11; going 0 from here has to answer 10,
    // so the offset becomes -1.
    if (direction == std::ios_base::cur && m_hasPeeked)
        --offset; // the peeked byte counts as not yet read
    m_hasPeeked = false;
    const int whence = direction == std::ios_base::beg   ? SEEK_SET
                       : direction == std::ios_base::cur ? SEEK_CUR
                                                         : SEEK_END;
    const std::int64_t position = files::seekTo(m_descriptor, static_cast<std::int64_t>(offset), whence);
    return pos_type(off_type(position < 0 ? -1 : position));
}

ZKifstream::DescriptorBuffer::pos_type ZKifstream::DescriptorBuffer::seekpos(pos_type position,
                                                                             std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

ZKifstream::ZKifstream(const files::InputFile& file) : std::istream(nullptr)
{
    // The base is built before m_buffer exists, so the buffer is attached here; rdbuf also clears
    // the state, so failbit has to be set after it.
    rdbuf(&m_buffer);
    if (!file.isOpen()) {
        m_refusal = file.refusal();
        setstate(std::ios::failbit);
        return;
    }
    errno = 0;
    start(files::duplicate(file.descriptor()));
    if (!is_open())
        m_refusal = "Cannot read \"" + file.name() + "\": " + std::strerror(errno != 0 ? errno : EIO) + ".";
}

ZKifstream::ZKifstream(int descriptor) : std::istream(nullptr)
{
    rdbuf(&m_buffer);
    errno = 0;
    start(descriptor >= 0 ? files::duplicate(descriptor) : -1);
    if (!is_open())
        m_refusal = std::string("Cannot read the file back: ") + std::strerror(errno != 0 ? errno : EBADF) + ".";
}

void ZKifstream::start(int copy)
{
    const std::int64_t size = copy >= 0 ? files::sizeOf(copy) : -1;
    if (copy < 0 || size < 0 || files::seekTo(copy, 0, SEEK_SET) != 0) {
        if (copy >= 0)
            files::closeDescriptor(copy);
        setstate(std::ios::failbit);
        return;
    }
    m_fileSize = static_cast<std::uint64_t>(size);
    m_buffer.open(copy);
}

ZKifstream::ZKifstream() : std::istream(nullptr)
{
    // With no descriptor the stream counts as closed, but failbit is not set.
    rdbuf(&m_buffer);
}

ZKifstream::~ZKifstream() = default;
