#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "files/InputFileCheck.h"

// An input file stream opened for raw bytes: no translation of line ends.
// Only a regular file within the caller's size limit is opened (see
// files/InputFileCheck.h); anything else leaves the stream closed and says why.
class ZKifstream : public std::ifstream {
public:
    ZKifstream(const char* path, const files::SizeLimit& limit);
    // A stream with no file: the bytes come from elsewhere.
    ZKifstream();
    ~ZKifstream() override;

    // Why the file was not opened, a sentence naming it; empty when it was.
    const std::string& refusal() const { return m_refusal; }
    // The file's size when it was opened.
    std::uint64_t fileSize() const { return m_fileSize; }

private:
    std::string m_refusal;
    std::uint64_t m_fileSize = 0;
};
