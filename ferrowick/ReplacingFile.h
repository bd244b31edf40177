#pragma once

#include <string>

namespace ferrowick {

// Replaces a file only once its new content is complete: the content goes to
// a fresh temporary file in the target's folder, and commit() makes it
// durable and renames it over the target. Until then the target stays exactly
// as it was; a temporary file that is not committed is removed.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& targetPath);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the temporary file could not be created, or the target
    // exists and this user may not write it; error() says why.
    bool isOpen() const { return m_descriptor >= 0; }
    // Where the new content is to be written while the file is open.
    const std::string& temporaryPath() const { return m_temporaryPath; }

    // Flushes the temporary file to the disk, gives it the target's
    // permissions when the target exists, and renames it over the target.
    bool commit();

    // The errno value of the step that failed, 0 when none did.
    int error() const { return m_error; }

private:
    bool fail();  // records errno, returns false
    void discard();

    std::string m_targetPath;
    std::string m_temporaryPath;
    int m_descriptor = -1;
    int m_error = 0;
};

} // namespace ferrowick
