#include "ferrowick/InterruptCleanup.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <windows.h>

#include "smf/FileNames.h"

namespace ferrowick::interrupts {

namespace {

// The process-wide list that the console control handler works on.
struct HeldFiles {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<std::string> paths;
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

// True when the file is gone (or was never there).
bool removeFile(const std::string& path)
{
    if (::DeleteFileW(pathFromUtf8(path).c_str()))
        return true;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

void holdTemporaryFile(const std::string& path)
{
    HeldFiles& files = held();
    std::lock_guard lock(files.mutex);
    if (!files.handlerInstalled)
        files.handlerInstalled = ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
    files.paths.push_back(path);
}

void releaseTemporaryFile(const std::string& path)
{
    HeldFiles& files = held();
    {
        std::lock_guard lock(files.mutex);
        auto found = std::find(files.paths.begin(), files.paths.end(), path);
        if (found != files.paths.end())
            files.paths.erase(found);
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
    std::erase_if(files.paths, removeFile);
    return files.released.wait_for(lock, wait, [&] { return files.paths.empty(); });
}

} // namespace ferrowick::interrupts
