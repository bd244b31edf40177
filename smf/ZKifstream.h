#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

#include "files/InputFile.h"
#include "files/InputFileCheck.h"

// An input stream of raw bytes from a file descriptor, the reading
// counterpart of ZKofstream. It reads an input file opened after its checks
// (files/InputFile.h: a regular file within the caller's size limit; a file
// refused there leaves the stream closed and says why), or a file that is
// already open, from its start, such as the temporary file that a save has
// just written and reads back.
class ZKifstream : public std::istream {
public:
    explicit ZKifstream(const files::InputFile& file);
    // Reads through a duplicate of `descriptor`, which must be open for
    // reading; the original stays open and its owner's.
    explicit ZKifstream(int descriptor);
    // A stream with no file: the bytes come from elsewhere.
    ZKifstream();
    ~ZKifstream() override;

    ZKifstream(const ZKifstream&) = delete;
    ZKifstream& operator=(const ZKifstream&) = delete;

    bool is_open() const { return m_buffer.descriptor() >= 0; }
    // Why the file was not opened, a sentence naming it; empty when it was.
    const std::string& refusal() const { return m_refusal; }
    // The file's size when it was opened.
    std::uint64_t fileSize() const { return m_fileSize; }
    // The errno value of the first read that failed, 0 when none did (the
    // stream itself tells a failed read from the end of the file in no way).
    int readError() const { return m_buffer.error(); }

private:
    // Unbuffered: the reader keeps a window of its own, and long runs go
    // from the file straight to their destination.
    class DescriptorBuffer : public std::streambuf {
    public:
        ~DescriptorBuffer() override;
        void open(int descriptor) { m_descriptor = descriptor; }
        int descriptor() const { return m_descriptor; }
        int error() const { return m_error; }

    protected:
        int_type underflow() override;
        int_type uflow() override;
        std::streamsize xsgetn(char* bytes, std::streamsize count) override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    private:
        int m_descriptor = -1;
        int m_error = 0;
        char m_peeked = 0;
        bool m_hasPeeked = false; // underflow's byte, not yet taken
    };

    // Reads through `copy`, a duplicate of the caller's descriptor, from the file's start.
    void start(int copy);

    DescriptorBuffer m_buffer;
    std::string m_refusal;
    std::uint64_t m_fileSize = 0;
};
