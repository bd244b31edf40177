// A document from an incomplete file remembers it: its caption says so, and
// Save As and Transmit happen only after the user's yes.

#include <gtest/gtest.h>

#include <filesystem>

#include "ferrowick/DumpFiles.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/ToneOutput.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

// DumpProcedures needs a TonePlayer; this one ignores what it is told to play.
class NoTones : public TonePlayer {
public:
    void playTone(int, int) override {}
};

class IncompleteDocument : public DocumentFixture {
protected:
    // Two presets, the second one cut off: one message can be read.
    void openCutFile()
    {
        // The file is built whole and then loses its last 8 bytes. An end-of-track event with its
        // delta time takes four to seven bytes, so the cut always reaches into the second preset.
        const Bytes whole =
            midiFile(0, 1, concat({sysexEvent(0, kPresetFirst), sysexEvent(0, kPresetFirst), kEndOfTrack}));
        // False does not mean that nothing was loaded: the document keeps the one message that was
        // read.
        EXPECT_FALSE(document.openDumpFile(writeFile("cut.mid", Bytes(whole.begin(), whole.end() - 8))));
        ASSERT_EQ(document.events().size(), 1u);
        ASSERT_TRUE(document.cameFromIncompleteFile());
    }
};

TEST_F(IncompleteDocument, CaptionSaysSoUntilTheDocumentIsClearedOrReplaced)
{
    openCutFile();
    // The title stays the bare file name; the suffix is added for the caption alone.
    EXPECT_EQ(document.title(), "cut.mid");
    EXPECT_EQ(view.caption(), "cut.mid (incomplete)");

    document.clearDump();
    EXPECT_EQ(view.caption(), "empty.mid");
    EXPECT_FALSE(document.cameFromIncompleteFile());

    // Opened again because clearDump has dropped the mark, and the replacement below must be seen
    // to drop it by itself.
    openCutFile();
    document.replaceEvents({eventOf(kPresetFirst)}); // as a reception does
    document.setReceivedTexts();
    document.updateView(DocumentState::Loaded);
    EXPECT_EQ(view.caption(), "untitled.mid");
}

TEST_F(IncompleteDocument, CompleteFileIsSavedWithoutAQuestion)
{
    const std::string path = writeFile("whole.mid", midiFile(0, 1, concat({sysexEvent(0, kPresetFirst), kEndOfTrack})));
    ASSERT_TRUE(document.openDumpFile(path));
    EXPECT_EQ(view.caption(), "whole.mid");
    EXPECT_TRUE(document.saveDumpFile(pathOf("copy.mid")));
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(view.caption(), "copy.mid");
}

// One row of the save test. The value of written is expected twice, as the result of the save and
// as the presence of the target on disk.
struct SaveAnswer {
    const char* target; // saved as the window and the companion save, by its extension
    bool yes;
    bool written;
    const char* caption;
};

class IncompleteDocumentSave : public IncompleteDocument, public ::testing::WithParamInterface<SaveAnswer> {};

TEST_P(IncompleteDocumentSave, AsksFirstAndWritesOnlyAfterYes)
{
    const SaveAnswer& row = GetParam();
    openCutFile();
    // Has to be set before the save, since askQuestion returns it within the call.
    view.answer = row.yes;

    EXPECT_EQ(saveAnyDumpFile(document, view, pathOf(row.target)), row.written);

    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].caption, "Ferrowick");
    EXPECT_EQ(view.questions[0].text, incompleteUseQuestion("cut.mid", 1, IncompleteUse::Save));
    // The line above compares with the output of the same function that words the question, so
    // this one pins part of the text itself.
    EXPECT_NE(view.questions[0].text.find("only 1 message could be read"), std::string::npos);
    EXPECT_EQ(std::filesystem::exists(pathOf(row.target)), row.written);
    EXPECT_EQ(view.caption(), row.caption);
    EXPECT_TRUE(view.messages.size() == 1u); // only Open's warning
}

// Each of the two formats is tried with no and with yes. After a no the caption still names
// cut.mid; after a yes it names the copy but stays marked, because saving does not bring the
// missing messages back.
INSTANTIATE_TEST_SUITE_P(Document, IncompleteDocumentSave,
                         ::testing::Values(SaveAnswer{"copy.mid", false, false, "cut.mid (incomplete)"},
                                           SaveAnswer{"copy.mid", true, true, "copy.mid (incomplete)"},
                                           SaveAnswer{"copy.syx", false, false, "cut.mid (incomplete)"},
                                           SaveAnswer{"copy.syx", true, true, "copy.syx (incomplete)"}));

TEST_F(IncompleteDocument, TransmitAnsweredNoSendsNothing)
{
    openCutFile();
    NoTones tones;
    DumpProcedures procedures(document, view, tones);
    view.answer = false;

    // The question is answered inside this call, so its outcome can be checked right after it.
    procedures.OnTransmit();

    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text, incompleteUseQuestion("cut.mid", 1, IncompleteUse::Transmit));
    EXPECT_EQ(document.state(), DocumentState::Loaded); // no worker started
    EXPECT_TRUE(view.timerPeriods.empty());
}

TEST(IncompleteUseQuestion, NamesHowManyMessagesWereRead)
{
    // Both uses name the count twice, and the noun follows it: 3 messages, 1 message.
    EXPECT_EQ(incompleteUseQuestion("a.mid", 3, IncompleteUse::Transmit),
              "\"a.mid\" is incomplete: only 3 messages could be read. Transmit only these 3 messages to the "
              "instrument?");
    EXPECT_EQ(incompleteUseQuestion("a.mid", 1, IncompleteUse::Save),
              "\"a.mid\" is incomplete: only 1 message could be read. A saved copy holds only this 1 message, and "
              "nothing in it will show that the rest is missing. Save it anyway?");
}

} // namespace
} // namespace ferrowick::testing
