// A received or edited dump that was never saved: the caption marks it,
// and it goes only when the user has been asked.

#include <gtest/gtest.h>

#include <functional>

#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

// The using declarations make the fixture's document and pathOf public here, because the step
// lambdas in kHistories are not members and reach them through a DocumentUnsaved reference.
class DocumentUnsaved : public DocumentFixture {
public:
    using DocumentFixture::document;
    using DocumentFixture::pathOf;

    // A dump as the receive procedure leaves it.
    void receive()
    {
        document.takeReceivedEvents({eventOf(kPresetFirst), eventOf(kPresetOnChannel10)});
        document.setReceivedTexts();
        document.updateView(DocumentState::Loaded);
    }
    // Receives, saves and reopens, so the caller starts from a dump that matches its file and has
    // the title presets.mid. The checks are EXPECT because a fatal ASSERT needs a function that
    // returns void, and this one returns the path.
    std::string openSavedDump()
    {
        receive();
        const std::string path = pathOf("presets.mid");
        EXPECT_TRUE(document.saveDumpFile(path));
        EXPECT_TRUE(document.openDumpFile(path));
        return path;
    }
};

struct History {
    const char* name;
    // Run on the running test's own fixture, so each row starts from a fresh document and view. An
    // ASSERT inside a step leaves only that lambda; the test body still goes on to its checks.
    std::function<void(DocumentUnsaved&)> steps;
    bool unsaved;
    const char* caption;
};

// clang-format off
const History kHistories[] = {
    {"Received", [](DocumentUnsaved& d) { d.receive(); }, true, "*untitled.mid"},
    {"ReceivedThenSaved", [](DocumentUnsaved& d) { d.openSavedDump(); }, false, "presets.mid"},
    {"OpenedThenEdited", [](DocumentUnsaved& d) { d.openSavedDump(); d.document.editTrackName("Bass"); }, true, "*presets.mid"},
    {"EditedThenSaved", [](DocumentUnsaved& d) { d.openSavedDump(); d.document.editInstrument("Korvel");
                                                   ASSERT_TRUE(d.document.saveDumpFile(d.pathOf("korvel.mid"))); }, false, "korvel.mid"},
    {"ReceivedThenCleared", [](DocumentUnsaved& d) { d.receive(); d.document.clearDump(); }, false, "empty.mid"},
    {"NothingCame", [](DocumentUnsaved& d) { d.document.takeReceivedEvents({}); d.document.updateView(DocumentState::Empty); }, false, "empty.mid"},
    {"TypedIntoAnEmptyDocument", [](DocumentUnsaved& d) { d.document.editTrackName("x"); }, false, "empty.mid"},
};
// clang-format on

class DocumentMarks : public DocumentUnsaved, public ::testing::WithParamInterface<History> {};

TEST_P(DocumentMarks, TheCaptionWhileUnsaved)
{
    GetParam().steps(*this);
    EXPECT_EQ(document.hasUnsavedDump(), GetParam().unsaved);
    EXPECT_EQ(view.caption(), GetParam().caption);
    // Leaving asks only when something would be lost.
    view.unsavedAnswer = UnsavedDumpAnswer::Discard;
    // The save callback returns false, so a true result cannot come from a successful save. A
    // clean document must give true without a question, an unsaved one after the single answer
    // Discard.
    EXPECT_TRUE(document.mayDiscardDump([] { return false; }));
    EXPECT_EQ(view.unsavedQuestions.size(), GetParam().unsaved ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Histories, DocumentMarks, ::testing::ValuesIn(kHistories),
                         [](const auto& info) { return std::string(info.param.name); });

struct Answer {
    const char* name;
    UnsavedDumpAnswer answer;
    // What the save callback reports. It has no effect in the Discard and Cancel rows, where the
    // callback must not run.
    bool saveSucceeds;
    bool mayGo;
    bool saveRan;
};

class DocumentAsks : public DocumentUnsaved, public ::testing::WithParamInterface<Answer> {};

TEST_P(DocumentAsks, BeforeAnUnsavedDumpGoes)
{
    receive();
    view.unsavedAnswer = GetParam().answer;
    bool saveRan = false;
    const bool mayGo = document.mayDiscardDump([&] {
        saveRan = true;
        // The && skips saveDumpFile when the row wants a failed save, so no file is written and
        // the dump keeps its mark.
        return GetParam().saveSucceeds && document.saveDumpFile(pathOf("kept.mid"));
    });
    // Comparing the whole list checks the wording and also that the question came exactly once.
    EXPECT_EQ(view.unsavedQuestions, std::vector<std::string>{"Save the received dump?"});
    EXPECT_EQ(mayGo, GetParam().mayGo);
    EXPECT_EQ(saveRan, GetParam().saveRan);
    // The dump stays in the document either way; only a save unmarks it.
    EXPECT_EQ(document.events().size(), 2u);
    // In the Save row both values are true, so the mark must be gone. In the Discard row
    // saveSucceeds is true but saveRan is false, so the dump still counts as unsaved although it
    // may go.
    EXPECT_EQ(document.hasUnsavedDump(), !(GetParam().saveRan && GetParam().saveSucceeds));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Answers, DocumentAsks, ::testing::Values(
    Answer{"Save", UnsavedDumpAnswer::Save, true, true, true},
    Answer{"SaveCancelledOrFailed", UnsavedDumpAnswer::Save, false, false, true},
    Answer{"Discard", UnsavedDumpAnswer::Discard, true, true, false},
    Answer{"Cancel", UnsavedDumpAnswer::Cancel, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(DocumentUnsaved, SuggestsANameForSaveAs)
{
    receive();
    EXPECT_EQ(document.suggestedFileName(), "korvel-presets.mid");
    // Once the dump has been opened from a file, the suggestion is that file's name instead of the
    // one for a received dump.
    openSavedDump();
    EXPECT_EQ(document.suggestedFileName(), "presets.mid");
}

} // namespace
} // namespace ferrowick::testing
