#pragma once

// An input file, opened once by its UTF-8 name after the checks of
// InputFileCheck.h. Everything above the file system reads through it: its
// descriptor, its name as the messages give it, its extension. The name
// itself goes no further, so that a path is looked at in one place only.

#include <cstdint>
#include <string>

#include "files/InputFileCheck.h"

namespace files {

class InputFile {
public:
    InputFile(const std::string& path, const SizeLimit& limit);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when the file was refused or could not be opened; refusal() says why.
    bool isOpen() const { return m_descriptor >= 0; }
    // Open for reading while the file is open; readers read a duplicate.
    int descriptor() const { return m_descriptor; }
    // The size when it was opened.
    std::uint64_t size() const { return m_size; }
    // The last component of the path, as the messages name the file (UTF-8).
    const std::string& name() const { return m_name; }
    // The extension in lower case, with its dot: ".syx".
    const std::string& extension() const { return m_extension; }
    // A sentence that names the file, empty when it is open.
    const std::string& refusal() const { return m_refusal; }
    // The limit it was opened within; a reader holds it to that while reading.
    const SizeLimit& limit() const { return m_limit; }

private:
    std::string m_name;
    std::string m_extension;
    std::string m_refusal;
    SizeLimit m_limit;
    std::uint64_t m_size = 0;
    int m_descriptor = -1;
};

} // namespace files
