#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <vector>

#include "files/FileWrites.h"

// An output stream of raw bytes to a file descriptor. It either creates (or
// empties) a file by name, or writes to a file that is already open, so that
// the bytes go to exactly the file that its creator made (a temporary file
// created with O_EXCL, say) and not to whatever carries that name by then.
class ZKofstream : public std::ostream {
public:
    // Creates the file, or empties an existing one.
    explicit ZKofstream(const char* path);
    // Writes through a duplicate of `descriptor` with `writes`; the original
    // stays open and its owner's.
    explicit ZKofstream(int descriptor, files::FileWrites writes = {});
    ~ZKofstream() override;

    ZKofstream(const ZKofstream&) = delete;
    ZKofstream& operator=(const ZKofstream&) = delete;

    bool is_open() const { return m_buffer.descriptor() >= 0; }
    // Writes what is buffered and closes the file; sets failbit when a byte
    // could not be written or the close failed.
    void close();
    // The errno value of the first write, seek or close that failed, 0 when
    // none did: EFBIG for a file beyond the size limit, ENOSPC for a full disk.
    int error() const { return m_buffer.error(); }

private:
    // Collects small writes into blocks; writes a large run at once.
    class DescriptorBuffer : public std::streambuf {
    public:
        DescriptorBuffer();
        void open(int descriptor, int openError, files::FileWrites writes = {});
        bool close();
        int descriptor() const { return m_descriptor; }
        int error() const { return m_error; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    private:
        bool writeAll(const char* bytes, std::size_t count);
        bool flushBlock();
        bool failed(int error); // keeps the first error, answers false

        std::vector<char> m_block;
        files::FileWrites m_writes;
        int m_descriptor = -1;
        int m_error = 0;
    };

    DescriptorBuffer m_buffer;
};
