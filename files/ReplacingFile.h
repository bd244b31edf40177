#pragma once

#include <string>

#include "files/FileWrites.h"

namespace files {

// Replaces a file only once its new content is complete: the content goes to
// a fresh temporary file in the target's folder, and commit() makes it
// durable and renames it over the target. Until then the target stays exactly
// as it was; a temporary file that is not committed is removed, also when
// the program is ended by a signal (see guardSavesAgainstSignals).
class ReplacingFile {
public:
    // `writes` are the calls that put the content on the disk: the writers
    // take them from writes(), and commit() flushes through them.
    explicit ReplacingFile(const std::string& targetPath, FileWrites writes = {});
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the temporary file could not be created, the target exists
    // and this user may not write it, or the target is a symbolic link to
    // nothing; reason() says why.
    bool isOpen() const { return m_descriptor >= 0; }
    // The temporary file, open for writing and reading while the file is
    // open. Writers write through it (or a duplicate), and a save reads what
    // it wrote back through it before commit(); neither opens the temporary
    // file by its name: by then the name may lead elsewhere.
    int descriptor() const { return m_descriptor; }
    const FileWrites& writes() const { return m_writes; }

    // Flushes the temporary file to the disk, gives it the target's
    // permissions, owner and group when the target exists, and renames it
    // over the target. On Windows it is moved over the target with
    // MoveFileExW; owner and group are not kept there (the new file has the
    // folder's inherited access rules, as any file the user creates), and a
    // read-only target is refused instead.
    bool commit();

    // The target's name as the messages give it (its last component, UTF-8).
    const std::string& targetName() const { return m_targetName; }
    // "Cannot save "NAME": REASON." for this target.
    std::string failureText(const std::string& reason) const;

    // The errno value of the step that failed, 0 when none did.
    int error() const { return m_error; }
    // Why the file could not be replaced, to follow "Cannot save "NAME": ".
    std::string reason() const;

private:
    bool fail(); // records errno, returns false
    void discard();
    void unguard();

    std::string m_targetPath;
    std::string m_targetName;
    std::string m_temporaryPath;
    std::string m_reason; // a text of our own where errno's would mislead
    FileWrites m_writes;
    int m_descriptor = -1;
    int m_error = 0;
    bool m_guarded = false; // the signal handler knows the temporary file
};

// Why a write failed, to follow "Cannot save "NAME": ". The system's text,
// except for a file beyond the size limit (ulimit -f), which the system calls
// "File too large" whatever its size.
std::string writeFailureReason(int error);

// "Cannot save "NAME": REASON." with the path's file name.
std::string saveFailureText(const std::string& path, const std::string& reason);

// Called once at the start of a program that saves files. A write beyond
// the file size limit then fails with EFBIG, which the save reports, instead
// of ending the program without a word (SIGXFSZ). SIGINT, SIGTERM and SIGHUP
// during a save remove its temporary file and say so on standard error
// ("PROGRAM: Cannot save "NAME": interrupted."), then end the program as the
// signal would have; outside a save they do what they did before. A signal
// that the program was started with ignored stays ignored. On Windows a
// console control handler does the same for Ctrl+C, Ctrl+Break and closing
// the console (see InterruptCleanup.h); there is no file size signal there.
void guardSavesAgainstSignals(const char* programName);

} // namespace files
