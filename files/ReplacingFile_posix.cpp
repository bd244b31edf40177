// The POSIX half of ReplacingFile (ReplacingFile_win32.cpp is the Windows
// half): rename and fsync, owner and group kept, signals that remove the
// temporary file.
#include "files/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileNames.h"

namespace files {

namespace {

std::string folderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A name beside the target that no other writer is likely to pick; the
// exclusive creation below settles any clash. The target's own name is cut
// short so that the temporary name stays within the file system's limit.
std::string temporaryName(const std::string& targetPath, std::mt19937_64& random)
{
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d-%016llx.tmp", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(random()));
    const std::string name = fileNameOf(targetPath).substr(0, 120);
    return (std::filesystem::path(folderOf(targetPath)) / ("." + name + suffix)).string();
}

// Root gives the new file to the old one's owner; anyone may give it a group
// they belong to. Where neither is allowed, the new file is the saver's, as
// any file they create.
void keepOwnerAndGroup(int descriptor, const struct stat& target)
{
    if (::fchown(descriptor, target.st_uid, target.st_gid) == 0)
        return;
    if (::fchown(descriptor, static_cast<uid_t>(-1), target.st_gid) != 0) {
        // Not a member of the old group either: the saver's own group stays.
    }
}

// The temporary file of the save in progress, for the signal handler. A
// handler may not allocate or take locks, so the path and the line it prints
// wait in buffers of fixed size, and one lock-free value says whether they
// hold a save. One save at a time is guarded; the programs make no more.
struct UnfinishedSave {
    static constexpr int kFree = 0;
    static constexpr int kFilling = 1;
    static constexpr int kArmed = 2;
    std::atomic<int> state{kFree};
    char temporaryPath[PATH_MAX] = {};
    char notice[PATH_MAX] = {};
    std::size_t noticeLength = 0;
};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

UnfinishedSave g_unfinishedSave;
char g_programName[64] = "ferrowick";

// Takes the slot for `temporaryPath`; false when another save holds it or
// the texts do not fit.
bool armUnfinishedSave(const std::string& temporaryPath, const std::string& targetPath)
{
    UnfinishedSave& save = g_unfinishedSave;
    const std::string notice = std::string(g_programName) + ": " + saveFailureText(targetPath, "interrupted") + "\n";
    if (temporaryPath.size() >= sizeof save.temporaryPath || notice.size() > sizeof save.notice)
        return false;
    int expected = UnfinishedSave::kFree;
    if (!save.state.compare_exchange_strong(expected, UnfinishedSave::kFilling))
        return false;
    std::memcpy(save.temporaryPath, temporaryPath.c_str(), temporaryPath.size() + 1);
    std::memcpy(save.notice, notice.data(), notice.size());
    save.noticeLength = notice.size();
    save.state.store(UnfinishedSave::kArmed);
    return true;
}

void disarmUnfinishedSave()
{
    g_unfinishedSave.state.store(UnfinishedSave::kFree);
}

// Only async-signal-safe calls. The unlink fails when the save has just
// renamed its file into place: then nothing was lost and nothing is said.
void endInterruptedSave(int signal)
{
    UnfinishedSave& save = g_unfinishedSave;
    if (save.state.load() == UnfinishedSave::kArmed && ::unlink(save.temporaryPath) == 0) {
        if (::write(STDERR_FILENO, save.notice, save.noticeLength) < 0) {
            // Nowhere left to say it.
        }
    }
    // Blocked while this handler runs, the signal ends the program, with the
    // signal's own exit status, as soon as the handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void guardSavesAgainstSignals(const char* programName)
{
    std::snprintf(g_programName, sizeof g_programName, "%s", programName);
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action = {};
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue; // started with it ignored (nohup, a background job): so it stays
        action = {};
        action.sa_handler = endInterruptedSave;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

ReplacingFile::ReplacingFile(const std::string& targetPath, FileWrites writes)
    : m_targetPath(targetPath), m_targetName(fileNameOf(targetPath)), m_writes(std::move(writes))
{
    // Saving through a symbolic link replaces the file the link leads to, and
    // the link stays. A link that leads to no file is refused: replacing it
    // would turn it into a file of its own, and creating the file it names
    // would write wherever the link points, which someone else may have chosen.
    std::error_code linkError;
    if (std::filesystem::is_symlink(targetPath, linkError)) {
        const std::filesystem::path linked = std::filesystem::canonical(targetPath, linkError);
        if (linkError) {
            m_error = linkError.value();
            if (linkError == std::errc::no_such_file_or_directory) {
                std::error_code ignored;
                m_reason = "it is a symbolic link to \"" + std::filesystem::read_symlink(targetPath, ignored).string() +
                           "\", which leads to no file";
            }
            return;
        }
        m_targetPath = linked.string();
    }

    // A file that may not be written is not replaced either.
    if (::access(m_targetPath.c_str(), W_OK) != 0 && errno != ENOENT) {
        fail();
        return;
    }
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporaryPath = temporaryName(m_targetPath, random);
        // Guarded before it exists, so that no moment leaves it behind; with
        // its random part, a name taken already is never another program's file.
        m_guarded = armUnfinishedSave(m_temporaryPath, targetPath);
        // Mode 0666 so that the umask decides, as for any newly created file.
        m_descriptor = ::open(m_temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor >= 0)
            return;
        const int openError = errno;
        unguard();
        errno = openError;
        if (errno != EEXIST)
            break;
    }
    fail();
    m_temporaryPath.clear();
}

void ReplacingFile::discard()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        unguard();
    }
}

void ReplacingFile::unguard()
{
    if (m_guarded)
        disarmUnfinishedSave();
    m_guarded = false;
}

bool ReplacingFile::commit()
{
    if (!isOpen())
        return false;
    struct stat target;
    if (::stat(m_targetPath.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        // Owner and group first: changing them clears the set-user and set-group bits.
        keepOwnerAndGroup(m_descriptor, target);
        if (::fchmod(m_descriptor, target.st_mode & 07777) != 0)
            return fail();
    }
    if (m_writes.flush(m_descriptor) != 0)
        return fail();
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0)
        return fail();
    if (::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0)
        return fail();
    m_temporaryPath.clear();
    unguard();

    // Make the rename itself durable; the new file is in place either way.
    const int folder = ::open(folderOf(m_targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace files
