#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

class DocumentSave : public DocumentFixture {
protected:
    // Reopens a saved file in a document of its own.
    void reopen(const std::string& path)
    {
        ASSERT_TRUE(reopened.openDumpFile(path))
            << (reopenedView.messages.empty() ? "" : reopenedView.messages[0].text);
    }

    RecordingDumpView reopenedView;
    DumpDocument reopened{reopenedView};
};

TEST_F(DocumentSave, WritesAChannelFreeCopyWithTextsAndBlock)
{
    // The maker's block comes only from a file opened before.
    const std::string withBlock = writeFile(
        "block.mid", midiFile(0, 1, concat({metaEvent(0x7F, {0x31, 0x31}), sysexEvent(0, kPresetFirst), kEndOfTrack})));
    ASSERT_TRUE(document.openDumpFile(withBlock));
    std::filesystem::remove(withBlock);
    loadKorvelDump();
    document.setTrackName("Bass");
    document.setInstrument("Korvel");
    const std::size_t callsBefore = view.calls.size();

    ASSERT_TRUE(document.saveDumpFile(pathOf("bass.mid")));

    // Only the caption changes; the document keeps the bytes as they were.
    EXPECT_EQ(document.title(), "bass.mid");
    EXPECT_EQ(std::vector<std::string>(view.calls.begin() + callsBefore, view.calls.end()),
              std::vector<std::string>{"showCaption"});
    EXPECT_EQ(view.caption(), "bass.mid");
    EXPECT_EQ(document.events()[1][4], 0x49);
    EXPECT_EQ(document.events()[0].offset(), 7);

    reopen(pathOf("bass.mid"));
    ASSERT_EQ(reopened.events().size(), 3u);
    EXPECT_EQ(reopened.events()[0], eventOf(kPresetFirst));
    EXPECT_EQ(reopened.events()[1], eventOf({0xF0, 0x31, 0x00, 0x59, 0x40, 0x33, 0xF7}));
    EXPECT_EQ(reopened.events()[2], eventOf({0xF7}));
    EXPECT_EQ(reopened.events()[0].offset(), 2); // the first event always follows 2 seconds
    EXPECT_EQ(reopened.events()[1].offset(), 0);
    EXPECT_EQ(reopened.events()[2].offset(), 3);
    EXPECT_EQ(reopened.trackName(), "Bass");
    EXPECT_EQ(reopened.instrument(), "Korvel");
    EXPECT_EQ(reopened.sequencerData(), buffer(2, 0x31));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"bass.mid"});
}

TEST_F(DocumentSave, KeepsByte4WhenTheDumpCarriesNoChannel)
{
    const Bytes gralto{0xF0, 0x31, 0x00, 0x58, 0x05, 0xF7};
    document.replaceEvents({eventOf(gralto)});
    ASSERT_FALSE(document.dumptype().hasMidiChannel());

    ASSERT_TRUE(document.saveDumpFile(pathOf("gralto.mid")));

    reopen(pathOf("gralto.mid"));
    ASSERT_EQ(reopened.events().size(), 1u);
    EXPECT_EQ(reopened.events()[0], eventOf(gralto));
}

// In a five-byte message byte 4 is the closing F7; clearing the channel
// there would run the message into the next one.
TEST_F(DocumentSave, FiveByteMessageKeepsItsEnd)
{
    const Bytes first{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x02, 0xF7};
    const Bytes fiveBytes{0xF0, 0x31, 0x00, 0x59, 0xF7};
    const Bytes third{0xF0, 0x31, 0x00, 0x59, 0x00, 0x03, 0x04, 0xF7};
    document.replaceEvents({eventOf(first), eventOf(fiveBytes), eventOf(third)});
    ASSERT_TRUE(document.dumptype().hasMidiChannel());

    ASSERT_TRUE(document.saveDumpFile(pathOf("k.mid")));

    reopen(pathOf("k.mid"));
    ASSERT_EQ(reopened.events().size(), 3u);
    EXPECT_EQ(reopened.events()[0], eventOf(first));
    EXPECT_EQ(reopened.events()[1], eventOf(fiveBytes));
    EXPECT_EQ(reopened.events()[2], eventOf(third));
}

// The first message of a soundbank dump names the bank in byte 4: every
// value of it comes back from the file, and so does the dump's name.
TEST_F(DocumentSave, SoundbankKeepsItsBankThroughSaveAndReopen)
{
    int soundbanks = 0;
    for (std::uint8_t model : {std::uint8_t{0x00}, std::uint8_t{0x59}}) {
        for (int bank = 0; bank < 0x80; ++bank) {
            const Bytes first{0xF0, 0x31, 0x0D, model, static_cast<std::uint8_t>(bank), 0x01, 0xF7};
            document.replaceEvents({eventOf(first), eventOf({0xF0, 0x31, 0x00, 0x59, 0x05, 0x02, 0xF7})});
            const std::string name(document.dumptype().name());
            const bool soundbank = name.rfind("Korvel Soundbank", 0) == 0;
            soundbanks += soundbank ? 1 : 0;

            ASSERT_TRUE(document.saveDumpFile(pathOf("bank.mid")));
            reopen(pathOf("bank.mid"));
            ASSERT_EQ(reopened.events().size(), 2u);
            EXPECT_EQ(std::string(reopened.dumptype().name()), name) << "byte 4 = " << bank;
            if (soundbank) {
                EXPECT_EQ(reopened.events()[0], eventOf(first)) << "byte 4 = " << bank;
                EXPECT_EQ(reopened.events()[1], eventOf({0xF0, 0x31, 0x00, 0x59, 0x00, 0x02, 0xF7}));
            }
            reopened.clearDump();
        }
    }
    // Byte 3 0x00 names no model: every value is a soundbank. With Korvel's
    // 0x59, values with bit 4 set are its OS and 0x00 and 0x40 its presets.
    EXPECT_EQ(soundbanks, 128 + 62);
}

TEST_F(DocumentSave, LeavesOutPlaceholderAndEmptyTexts)
{
    loadKorvelDump();
    document.setTrackName("trackname");
    document.setInstrument("instrument");
    ASSERT_TRUE(document.saveDumpFile(pathOf("a.mid")));
    document.setTrackName("");
    document.setInstrument("Instrument"); // the comparison is case-sensitive
    ASSERT_TRUE(document.saveDumpFile(pathOf("b.mid")));

    const Bytes withoutTexts = readFile(pathOf("a.mid"));
    // Right after the track head comes the first event: delta 96 (2 s), then F0.
    ASSERT_GT(withoutTexts.size(), 24u);
    EXPECT_EQ(withoutTexts[22], 96);
    EXPECT_EQ(withoutTexts[23], 0xF0);
    reopen(pathOf("b.mid"));
    EXPECT_EQ(reopened.trackName(), "");
    EXPECT_EQ(reopened.instrument(), "Instrument");
}

// What Windows lacks, or its half of ReplacingFile does not do, is skipped
// there with the reason; replacing_file_win32_test.cpp has its own cases.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << reason
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

TEST_F(DocumentSave, ReplacesAnExistingFileAndKeepsItsPermissions)
{
    SKIP_ON_WINDOWS("Windows files have no POSIX permission bits to keep");
    const std::string path = writeFile("old.mid", Bytes(100, 0x55));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    loadKorvelDump();

    ASSERT_TRUE(document.saveDumpFile(path));

    EXPECT_NE(readFile(path), Bytes(100, 0x55));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
}

TEST_F(DocumentSave, ThroughASymbolicLinkReplacesTheLinkedFile)
{
    SKIP_ON_WINDOWS("making a symbolic link needs a privilege on Windows; its half replaces the target as named");
    const std::string real = writeFile("real.mid", Bytes(10, 0x55));
    std::filesystem::create_symlink("real.mid", folder / "link.mid");
    loadKorvelDump();

    ASSERT_TRUE(document.saveDumpFile(pathOf("link.mid")));

    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.mid"));
    reopen(real);
    EXPECT_EQ(reopened.events().size(), 3u);
    EXPECT_EQ(document.title(), "link.mid");
}

TEST_F(DocumentSave, LongestFileNameStillSaves)
{
    loadKorvelDump();
    const std::string name = std::string(251, 'n') + ".mid";
    ASSERT_TRUE(document.saveDumpFile(pathOf(name)));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{name});
}

// What a failed save must look like: nothing written, the title kept, the
// user told which file and why.
class FailedSave : public DocumentSave {
protected:
    void expectFailureReported(const std::string& path, int error)
    {
        expectFailureReported(path, std::string(std::strerror(error)));
    }
    void expectFailureReported(const std::string& path, const std::string& reason)
    {
        const std::size_t captionsBefore = view.captions.size();
        EXPECT_FALSE(document.saveDumpFile(path));
        EXPECT_EQ(document.title(), "untitled.mid");
        EXPECT_EQ(view.captions.size(), captionsBefore);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].caption, "Ferrowick");
        EXPECT_EQ(view.messages[0].icon, MessageIcon::Error);
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_EQ(view.messages[0].text, "Cannot save \"" + name + "\": " + reason + ".");
    }
};

TEST_F(FailedSave, FolderThatVanished)
{
    loadKorvelDump();
    // The message says which part of the path is missing.
    expectFailureReported(pathOf("gone/dump.mid"), "the folder \"" + pathOf("gone") + "\" does not exist");
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(FailedSave, PathThroughARegularFile)
{
    loadKorvelDump();
    const Bytes before(10, 0x42);
    writeFile("plain", before);
#ifdef _WIN32
    constexpr int kPathThroughAFile = ENOENT; // Windows: the path is not found
#else
    constexpr int kPathThroughAFile = ENOTDIR;
#endif
    expectFailureReported(pathOf("plain/dump.mid"), kPathThroughAFile);
    EXPECT_EQ(readFile(pathOf("plain")), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"plain"});
}

TEST_F(FailedSave, FolderWithoutWritePermission)
{
    SKIP_ON_WINDOWS("Windows folders have no write permission bits (only access rules)");
#ifndef _WIN32
    loadKorvelDump();
    const Bytes before = midiFile(0, 1, kEndOfTrack);
    const std::string path = writeFile("old.mid", before);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(folder.c_str(), W_OK) == 0)
        GTEST_SKIP() << "permission bits do not stop this user (root) from writing";

    expectFailureReported(path, EACCES);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
#endif
}

// On Windows: the read-only attribute, which stops every user.
TEST_F(FailedSave, ReadOnlyFileIsNotReplaced)
{
    loadKorvelDump();
    const Bytes before = midiFile(0, 1, kEndOfTrack);
    const std::string path = writeFile("old.mid", before);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
#ifndef _WIN32
    if (::access(path.c_str(), W_OK) == 0)
        GTEST_SKIP() << "permission bits do not stop this user (root) from writing";
#endif

    expectFailureReported(path, EACCES);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
    // Windows removes no read-only file, also not the fixture's folder.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

#ifndef _WIN32
// Lowers the file size limit of this process so that writing fails part way
// with EFBIG, which also holds for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedSignal);
    }

private:
    rlimit m_saved{};
    void (*m_savedSignal)(int) = SIG_DFL;
};
#endif

TEST_F(FailedSave, WriteThatFailsPartWayLeavesTheOldFileAsItWas)
{
    // failing_disk_test.cpp fails writes part way on both systems through the file layer.
    SKIP_ON_WINDOWS("Windows has no file size limit to make a write fail part way");
#ifndef _WIN32
    const Bytes before = midiFile(0, 1, concat({textMeta(3, "old"), kEndOfTrack}));
    const std::string path = writeFile("old.mid", before);
    Bytes big(100000, 0x01);
    big.front() = 0xF0;
    big.back() = 0xF7;
    document.replaceEvents({eventOf(big)});
    document.setTitle("untitled.mid");
    {
        FileSizeLimit limit(4096);
        expectFailureReported(path, "the file would exceed the size limit");
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
#endif
}

// The length after F0 holds at most 2^28 - 1; the message is named, and
// nothing of it is written.
TEST_F(FailedSave, MessageTooLongForAMidiFileIsNamedWithTheLimit)
{
    const Bytes before = midiFile(0, 1, kEndOfTrack);
    const std::string path = writeFile("old.mid", before);
    midi::event huge;
    huge.assign((std::size_t{1} << 28) + 1, 0x01);
    huge.front() = 0xF0;
    huge[4] = 0x00; // on channel 1 already: saving makes no copy of it
    huge.back() = 0xF7;
    document.replaceEvents({eventOf(kPresetFirst), std::move(huge)});
    document.setTitle("untitled.mid");

    expectFailureReported(path,
                          "message 1 is 268435457 bytes long, and a MIDI file holds SysEx messages of at most "
                          "268435456 bytes");
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
}

// Root saving over a user's file gives the new file back to that user.
TEST_F(DocumentSave, KeepsTheOwnerAndGroupOfAnotherUsersFile)
{
    SKIP_ON_WINDOWS("Windows files have no POSIX owner and group; its half keeps neither");
#ifndef _WIN32
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    const std::string path = writeFile("theirs.mid", Bytes(10, 0x55));
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    loadKorvelDump();

    ASSERT_TRUE(document.saveDumpFile(path));

    struct stat saved {};
    ASSERT_EQ(::stat(path.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, kNobody);
    EXPECT_EQ(saved.st_gid, kNogroup);
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_NE(readFile(path), Bytes(10, 0x55));
#endif
}

} // namespace
} // namespace ferrowick::testing
