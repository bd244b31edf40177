// A save whose disk fills up or whose flush fails: the calls that put the
// bytes on the disk are replaced with ones that fail part way, which no
// real disk of a test machine does on demand (on Windows least of all).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "files/ReplacingFile.h"
#include "smf/SysexFile.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

// What the system answers for a full disk: ERROR_DISK_FULL on Windows.
int diskFullError()
{
#ifdef _WIN32
    return files::errnoFromWindowsError(ERROR_DISK_FULL);
#else
    return ENOSPC;
#endif
}

// Takes `room` bytes, then fails as a full disk does; a write that does not
// fit whole is cut short first, as a real one is. The flush fails when told.
files::FileWrites failingDisk(std::size_t room, bool flushFails)
{
    auto left = std::make_shared<std::size_t>(room);
    files::FileWrites writes;
    writes.write = [left](int descriptor, const void* bytes, std::size_t count) -> std::int64_t {
        if (*left == 0) {
            errno = diskFullError();
            return -1;
        }
        const std::int64_t written = files::writeTo(descriptor, bytes, std::min(count, *left));
        if (written > 0)
            *left -= static_cast<std::size_t>(written);
        return written;
    };
    if (flushFails) {
        writes.flush = [](int) {
            errno = diskFullError();
            return -1;
        };
    }
    return writes;
}

struct DiskFailure {
    const char* name;
    const char* file;
    std::size_t room;
    bool flushFails;
};

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// clang-format off
const DiskFailure kDiskFailures[] = {
    // 70,000 bytes: the first 64 KiB block goes whole, the next one is cut.
    {"MidiFileDiskFullPartWay",  "old.mid", 70000,    false},
    {"MidiFileDiskFullAtOnce",   "old.mid", 0,        false},
    {"MidiFileFlushFails",       "old.mid", kNoLimit, true},
    {"SysexFileDiskFullPartWay", "old.syx", 70000,    false},
    {"SysexFileFlushFails",      "old.syx", kNoLimit, true},
};
// clang-format on

class FailingDisk : public DocumentFixture, public ::testing::WithParamInterface<DiskFailure> {
protected:
    // Saves through `writes` as the window's Save does for this kind of
    // file; the error text it reports, empty when the save succeeded.
    std::string saveThrough(const std::string& path, files::FileWrites writes)
    {
        files::ReplacingFile file(path, std::move(writes));
        if (files::lowerCaseExtension(file.targetName()) == smf::kSysexExtension) {
            std::string error;
            return smf::writeSysexFile(file, document.events(), error) ? "" : error;
        }
        if (document.saveDumpFile(file))
            return "";
        return view.messages.empty() ? "(no message)" : view.messages.back().text;
    }
};

TEST_P(FailingDisk, LeavesTheOldFileAsItWasAndSaysWhy)
{
    const DiskFailure& failure = GetParam();
    const Bytes before = midiFile(0, 1, concat({textMeta(3, "old"), kEndOfTrack}));
    const std::string path = writeFile(failure.file, before);
    Bytes big(100000, 0x01);
    big.front() = 0xF0;
    big.back() = 0xF7;
    document.replaceEvents({eventOf(big)});
    document.setTitle("untitled.mid");

    const std::string error = saveThrough(path, failingDisk(failure.room, failure.flushFails));

    EXPECT_EQ(error, "Cannot save \"" + std::string(failure.file) + "\": " + std::strerror(ENOSPC) + ".");
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{failure.file});
    EXPECT_EQ(document.title(), "untitled.mid");
}

INSTANTIATE_TEST_SUITE_P(Saves, FailingDisk, ::testing::ValuesIn(kDiskFailures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ferrowick::testing
