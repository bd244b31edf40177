// An interrupt during a save on Windows: the console control handler's work.
// Each case runs in a process of its own (an interrupt stays pending).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "files/InterruptCleanup.h"
#include "files/ReplacingFile.h"
#include "files/FileNames.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

class InterruptDuringSave : public DocumentFixture {
protected:
    // The temporary file beside `target`, the folder's only other entry.
    std::filesystem::path temporaryFile(const std::string& target) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path() != files::pathFromUtf8(target))
                return entry.path();
        return {};
    }
};

TEST_F(InterruptDuringSave, RemovesTheTemporaryFileAndKeepsTheTarget)
{
    const std::string target = writeFile("old.mid", Bytes(10, 0x42));
    {
        files::ReplacingFile file(target);
        ASSERT_TRUE(file.isOpen());
        ASSERT_EQ(folderEntries().size(), 2u);

        EXPECT_TRUE(files::interrupts::cleanUpForInterrupt(std::chrono::milliseconds(0)));

        // Removed (it leaves the folder when its last handle closes, at the
        // latest as the process ends) and no longer held.
        EXPECT_TRUE(files::interrupts::cleanUpForInterrupt(std::chrono::milliseconds(0)));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), EINTR);
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
    EXPECT_EQ(readFile(target), Bytes(10, 0x42));
}

TEST_F(InterruptDuringSave, FileStillBeingWrittenIsLeftToItsOwner)
{
    const std::string target = writeFile("old.mid", Bytes(10, 0x42));
    files::ReplacingFile file(target);
    ASSERT_TRUE(file.isOpen());
    {
        // Another program that opens the temporary file by name, without
        // sharing it for removal, keeps Windows from removing it meanwhile.
        std::ofstream writer(temporaryFile(target), std::ios::binary);
        writer << "new content";
        EXPECT_FALSE(files::interrupts::cleanUpForInterrupt(std::chrono::milliseconds(50)));
        EXPECT_TRUE(files::interrupts::interruptPending());
    }
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), EINTR);
    EXPECT_EQ(readFile(target), Bytes(10, 0x42));
}

TEST_F(InterruptDuringSave, OwnerThatGivesUpLetsTheHandlerFinish)
{
    const std::string target = writeFile("old.mid", Bytes(10, 0x42));
    auto file = std::make_unique<files::ReplacingFile>(target);
    std::ofstream writer(temporaryFile(target), std::ios::binary);
    EXPECT_FALSE(files::interrupts::cleanUpForInterrupt(std::chrono::milliseconds(0)));
    writer.close();
    file.reset(); // gives up: removes and releases its file

    EXPECT_TRUE(files::interrupts::cleanUpForInterrupt(std::chrono::milliseconds(0)));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
}

} // namespace
} // namespace ferrowick::testing
