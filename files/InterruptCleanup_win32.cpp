#include "files/InterruptCleanup.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include <windows.h>

#include "files/FileNames.h"

namespace files::interrupts {

namespace {

// The process-wide list that the console control handler works on.
struct HeldFiles {
    std::mutex mutex;
    std::condition_variable released;
    struct File {
        std::string path;
        std::string notice;
    };
    std::vector<File> files;
    bool handlerInstalled = false;
};

HeldFiles& held()
{
    static HeldFiles files;
    return files;
}

std::atomic<bool> g_interrupted{false};

// Windows calls this on a thread of its own. Returning FALSE lets the
// default handler end the process; Windows allows about 5 s for closing
// the console window.
BOOL WINAPI onConsoleControl(DWORD)
{
    cleanUpForInterrupt(std::chrono::milliseconds(4000));
    return FALSE;
}

// True when the file is gone (or was never there). A file that goes says so.
bool removeFile(const HeldFiles::File& file)
{
    if (::DeleteFileW(pathFromUtf8(file.path).c_str())) {
        std::fwrite(file.notice.data(), 1, file.notice.size(), stderr);
        std::fflush(stderr);
        return true;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void installWhileLocked(HeldFiles& files)
{
    if (!files.handlerInstalled)
        files.handlerInstalled = ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
}

} // namespace

void installHandler()
{
    HeldFiles& files = held();
    std::lock_guard lock(files.mutex);
    installWhileLocked(files);
}

void holdTemporaryFile(const std::string& path, const std::string& notice)
{
    HeldFiles& files = held();
    std::lock_guard lock(files.mutex);
    installWhileLocked(files);
    files.files.push_back({path, notice});
}

void releaseTemporaryFile(const std::string& path)
{
    HeldFiles& files = held();
    {
        std::lock_guard lock(files.mutex);
        auto found = std::find_if(files.files.begin(), files.files.end(),
                                  [&](const HeldFiles::File& file) { return file.path == path; });
        if (found != files.files.end())
            files.files.erase(found);
    }
    files.released.notify_all();
}

bool interruptPending()
{
    return g_interrupted.load();
}

bool cleanUpForInterrupt(std::chrono::milliseconds wait)
{
    g_interrupted = true;
    HeldFiles& files = held();
    std::unique_lock lock(files.mutex);
    // A file that is open for writing cannot be removed; its owner sees the
    // interrupt, removes it and releases it.
    std::erase_if(files.files, removeFile);
    return files.released.wait_for(lock, wait, [&] { return files.files.empty(); });
}

} // namespace files::interrupts
