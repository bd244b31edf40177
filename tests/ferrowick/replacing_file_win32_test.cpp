// Saving on Windows, through ReplacingFile's Windows half (MoveFileExW):
// what only Windows has. document_save_test.cpp runs on both systems.
#include <gtest/gtest.h>

#include <filesystem>

#include "ferrowick/ReplacingFile.h"
#include "smf/FileNames.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

const Bytes kPresetFirst{0xF0, 0x31, 0x00, 0x59, 0x40, 0x11, 0x22, 0xF7};
const Bytes kPresetOnChannel10{0xF0, 0x31, 0x00, 0x59, 0x49, 0x33, 0xF7};

class WindowsSave : public DocumentFixture {
protected:
    void loadKorvelDump()
    {
        document.replaceEvents({eventOf(kPresetFirst, 7), eventOf(kPresetOnChannel10, 0), eventOf({0xF7}, 3)});
        document.setTitle("untitled.mid");
        document.updateView(DocumentState::Loaded);
    }

    std::vector<std::string> utf8Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(utf8FromPath(entry.path().filename()));
        return names;
    }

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
    const std::string path = utf8FromPath(folder / pathFromUtf8(name));
    loadKorvelDump();

    ASSERT_TRUE(document.saveDumpFile(path));

    EXPECT_EQ(document.title(), name);
    EXPECT_EQ(utf8Entries(), std::vector<std::string>{name});
    ASSERT_TRUE(reopened.openDumpFile(path));
    EXPECT_EQ(reopened.events().size(), 3u);
}

TEST_F(WindowsSave, TemporaryFileGoesWhenNotCommitted)
{
    const std::string path = writeFile("old.mid", Bytes(10, 0x42));
    {
        ReplacingFile file(path);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(folderEntries().size(), 2u);
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.mid"});
    EXPECT_EQ(readFile(path), Bytes(10, 0x42));
}

} // namespace
} // namespace ferrowick::testing
