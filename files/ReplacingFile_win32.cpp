// The Windows half of ReplacingFile (ReplacingFile.cpp is the POSIX half):
// the temporary file is created exclusively beside the target, and commit
// flushes it and moves it over the target with MoveFileExW, which replaces
// an existing file and returns only once the move is on the disk. An
// interrupt (Ctrl+C, closing the console) removes the temporary file, or has
// commit give up and remove it, so that the target stays as it was. The
// owner and group of the old file are not carried over: Windows gives the
// new file the folder's inherited access rules.

#include "files/ReplacingFile.h"

#include "files/InputFileCheck.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include "files/InterruptCleanup.h"
#include "files/FileNames.h"

namespace files {

namespace {

std::filesystem::path folderOf(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A name beside the target that no other writer is likely to pick; the
// exclusive creation below settles any clash.
std::filesystem::path temporaryName(const std::filesystem::path& target, std::mt19937_64& random)
{
    wchar_t suffix[48];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu-%016llx.tmp",
                  static_cast<unsigned long>(::GetCurrentProcessId()), static_cast<unsigned long long>(random()));
    const std::wstring name = target.filename().wstring().substr(0, 120);
    return folderOf(target) / (L"." + name + suffix);
}

// The program's name for the notice of an interrupted save.
std::string g_programName = "ferrowick";

} // namespace

// No file size limit sends a signal on Windows; only the interrupts are guarded.
void guardSavesAgainstSignals(const char* programName)
{
    g_programName = programName;
    interrupts::installHandler();
}

// Symbolic links on Windows need privileges to make and are rare; the
// target is replaced as named.
ReplacingFile::ReplacingFile(const std::string& targetPath)
    : m_targetPath(targetPath), m_targetName(fileNameOf(targetPath))
{
    const std::filesystem::path target = pathFromUtf8(m_targetPath);
    // Folders and devices (NUL, COM1, also with an extension) are refused by
    // kind, as reading refuses them, before anything is written.
    if (std::string refusal = refusalToReplace(m_targetPath); !refusal.empty()) {
        m_reason = std::move(refusal);
        m_error = EACCES;
        return;
    }
    // A file that may not be written (read-only) is not replaced either.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        m_error = EACCES;
        return;
    }
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temporary = temporaryName(target, random);
        m_temporaryPath = utf8FromPath(temporary);
        // Shared for removal, so that an interrupt can remove it while we
        // hold it open.
        const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            m_error = errnoFromWindowsError(::GetLastError());
            if (m_error == EEXIST)
                continue;
            break;
        }
        m_descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (m_descriptor < 0) {
            ::CloseHandle(handle);
            ::DeleteFileW(temporary.c_str());
            fail();
        }
        break;
    }
    if (m_descriptor < 0) {
        m_temporaryPath.clear();
        return;
    }
    m_error = 0;
    interrupts::holdTemporaryFile(m_temporaryPath,
                                  g_programName + ": " + saveFailureText(targetPath, "interrupted") + "\n");
    m_guarded = true;
}

void ReplacingFile::unguard()
{
    if (m_guarded)
        interrupts::releaseTemporaryFile(m_temporaryPath);
    m_guarded = false;
}

void ReplacingFile::discard()
{
    if (m_descriptor >= 0) {
        ::_close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporaryPath.empty()) {
        ::DeleteFileW(pathFromUtf8(m_temporaryPath).c_str());
        unguard();
        m_temporaryPath.clear();
    }
}

bool ReplacingFile::commit()
{
    if (!isOpen())
        return false;
    if (::_commit(m_descriptor) != 0)
        return fail();
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::_close(descriptor) != 0)
        return fail();
    // The program is being ended: the old file stays, the new one goes.
    if (interrupts::interruptPending()) {
        m_error = EINTR;
        m_reason = "interrupted";
        return false;
    }
    const std::filesystem::path temporary = pathFromUtf8(m_temporaryPath);
    const std::filesystem::path target = pathFromUtf8(m_targetPath);
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = errnoFromWindowsError(::GetLastError());
        return false;
    }
    unguard();
    m_temporaryPath.clear();
    return true;
}

} // namespace files
