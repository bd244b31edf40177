#include "ferrowick/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrowick {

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
    const std::string name = std::filesystem::path(targetPath).filename().string().substr(0, 120);
    return (std::filesystem::path(folderOf(targetPath)) / ("." + name + suffix)).string();
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string resolvedTarget(std::string targetPath)
{
    std::error_code error;
    if (std::filesystem::is_symlink(targetPath, error)) {
        const std::filesystem::path linked = std::filesystem::weakly_canonical(targetPath, error);
        if (!error)
            return linked.string();
    }
    return targetPath;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& targetPath) : m_targetPath(resolvedTarget(targetPath))
{
    // A file that may not be written is not replaced either.
    if (::access(m_targetPath.c_str(), W_OK) != 0 && errno != ENOENT) {
        fail();
        return;
    }
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporaryPath = temporaryName(m_targetPath, random);
        // Mode 0666 so that the umask decides, as for any newly created file.
        m_descriptor = ::open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor >= 0 || errno != EEXIST)
            break;
    }
    if (m_descriptor < 0) {
        fail();
        m_temporaryPath.clear();
    }
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::fail()
{
    m_error = errno != 0 ? errno : EIO;
    return false;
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
    }
}

bool ReplacingFile::commit()
{
    if (!isOpen())
        return false;
    struct stat target;
    if (::stat(m_targetPath.c_str(), &target) == 0 && S_ISREG(target.st_mode)
        && ::fchmod(m_descriptor, target.st_mode & 07777) != 0)
        return fail();
    if (::fsync(m_descriptor) != 0)
        return fail();
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0)
        return fail();
    if (::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0)
        return fail();
    m_temporaryPath.clear();

    // Make the rename itself durable; the new file is in place either way.
    const int folder = ::open(folderOf(m_targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace ferrowick
