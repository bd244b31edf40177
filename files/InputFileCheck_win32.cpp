// The Windows half of lookAtFile (InputFileCheck.h). The path is opened
// for its attributes only, which neither reads nor waits: a folder (which
// needs FILE_FLAG_BACKUP_SEMANTICS to be opened at all), a device such as
// NUL or COM1, and a named pipe are told apart by GetFileType.
#include "files/InputFileCheck.h"

#include <windows.h>

#include "files/FileNames.h"

namespace files {

int lookAtFile(const std::string& path, FileKind& kind, std::uint64_t& size)
{
    const HANDLE file = ::CreateFileW(pathFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_PIPE_BUSY)
            return errnoFromWindowsError(error);
        kind = FileKind::fifo; // a named pipe with every instance taken
        return 0;
    }
    int error = 0;
    switch (::GetFileType(file)) {
    case FILE_TYPE_CHAR: kind = FileKind::device; break;
    case FILE_TYPE_PIPE: kind = FileKind::fifo; break;
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(file, &information)) {
            error = errnoFromWindowsError(::GetLastError());
            break;
        }
        const bool folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        kind = folder ? FileKind::directory : FileKind::regular;
        size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
        break;
    }
    default: kind = FileKind::other; break;
    }
    ::CloseHandle(file);
    return error;
}

} // namespace files
