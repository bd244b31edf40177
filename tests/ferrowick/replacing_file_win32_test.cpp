// Saving on Windows, through ReplacingFile's Windows half (MoveFileExW):
// what only Windows has. document_save_test.cpp runs on both systems.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/ReplacingFile.h"
#include "files/FileNames.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

class WindowsSave : public DocumentFixture {
protected:
    RecordingDumpView reopenedView;
    DumpDocument reopened{reopenedView};
};

TEST_F(WindowsSave, ReplacesAnExistingFileAndLeavesNoTemporaryFile)
{
    const std::string path = writeFile("old.mid", Bytes(100, 0x55));
    loadKorvelDump();

    ASSERT_TRUE(document.saveDumpFile(path));

    EXPECT_NE(readFile(path), Bytes(100, 0x55));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
    ASSERT_TRUE(reopened.openDumpFile(path));
    EXPECT_EQ(reopened.events().size(), 3u);
}

TEST_F(WindowsSave, NameOutsideTheCodePageSavesAndReopens)
{
    // UTF-8 from the command line; a narrow (ANSI) path would turn the
    // Greek, the dash and the check mark into question marks.
    const std::string name = "Korvel \xCE\xB1\xCE\xB2 \xE2\x80\x93 \xE2\x9C\x93.mid";
    const std::string path = files::utf8FromPath(folder / files::pathFromUtf8(name));
    loadKorvelDump();

    ASSERT_TRUE(document.saveDumpFile(path));

    EXPECT_EQ(document.title(), name);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{name});
    ASSERT_TRUE(reopened.openDumpFile(path));
    EXPECT_EQ(reopened.events().size(), 3u);
}

TEST_F(WindowsSave, TemporaryFileGoesWhenNotCommitted)
{
    const std::string path = writeFile("old.mid", Bytes(10, 0x42));
    {
        files::ReplacingFile file(path);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(folderEntries().size(), 2u);
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
    EXPECT_EQ(readFile(path), Bytes(10, 0x42));
}

} // namespace
} // namespace ferrowick::testing
