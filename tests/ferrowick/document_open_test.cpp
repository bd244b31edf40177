/*
 * Opens MIDI files put together byte by byte and compares both the document and the recorded view
 * with what the bytes should give. Three outcomes are kept apart: a complete file returns true
 * without a message, an incomplete one returns false but keeps what was read and warns, and a
 * refused one returns false with an error and an empty document. A whole file without any message
 * also ends empty, but with a warning. The last tests skip the files and drive updateView
 * directly, to check which controls each state enables and when the texts are reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

// Eight bytes, of which the header column shows the first five.
const Bytes kKorvelPreset{0xF0, 0x31, 0x00, 0x59, 0x00, 0x11, 0x22, 0xF7};
// Differs from the first preset in byte 4 (03 instead of 00) and in length (7 instead of 8), so a
// mixed-up order would show in the rows.
const Bytes kKorvelPreset2{0xF0, 0x31, 0x00, 0x59, 0x03, 0x33, 0xF7};

using DocumentOpen = DocumentFixture;

TEST_F(DocumentOpen, LoadsTextsBlockAndEventsAndShowsThem)
{
    // The length 9 is passed because a plain literal would end at its zero byte: 4 letters, the
    // zero and 4 more letters. The track also holds a channel event, 90 40 7F, to show that it is
    // kept beside the SysEx messages.
    const std::string path = writeFile(
        "bass.mid", midiFile(0, 1,
                             concat({textMeta(3, std::string("Bass\0junk", 9)), textMeta(4, "Korvel"),
                                     metaEvent(0x7F, {0x31, 0x01, 0x02}), sysexEvent(96, kKorvelPreset),
                                     sysexEvent(1, kKorvelPreset2), Bytes{0x00, 0x90, 0x40, 0x7F}, kEndOfTrack})));

    EXPECT_TRUE(document.openDumpFile(path));

    EXPECT_EQ(document.state(), DocumentState::Loaded);
    EXPECT_EQ(document.title(), "bass.mid");
    EXPECT_EQ(view.caption(), "bass.mid");
    EXPECT_EQ(view.trackName, "Bass"); // the text ends at its first zero byte
    EXPECT_EQ(view.instrument, "Korvel");
    EXPECT_EQ(view.dumpType, "Korvel Presets");
    const Bytes block{0x31, 0x01, 0x02};
    // The block is kept with its leading 0x31, the byte by which it is told from a foreign one.
    EXPECT_EQ(document.sequencerData(), buffer(block.begin(), block.end()));
    ASSERT_EQ(document.events().size(), 3u);
    // The delta time of 96 before the first preset reads as an offset of 2.
    EXPECT_EQ(document.events()[0].offset(), 2);
    // The third event has only three bytes, so its header column is shorter than the five bytes of
    // the others.
    const std::vector<RecordingDumpView::Row> expectedRows{
        {"0", "f0 31 00 59 00", "8"}, {"1", "f0 31 00 59 03", "7"}, {"2", "90 40 7f", "3"}};
    EXPECT_EQ(view.rows, expectedRows);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(DocumentOpen, LastTextWinsAndForeignSequencerBlockIsDropped)
{
    // The sequencer block begins with 0x41 instead of 0x31, and the comment is a text of type 1,
    // which must not pass for the instrument name of type 4.
    const std::string path = writeFile(
        "two-names.mid", midiFile(1, 1,
                                  concat({textMeta(3, "First"), metaEvent(0x7F, {0x41, 0x10}), textMeta(1, "a comment"),
                                          textMeta(3, "Second"), sysexEvent(0, kKorvelPreset), kEndOfTrack})));

    EXPECT_TRUE(document.openDumpFile(path));

    EXPECT_EQ(view.trackName, "Second");
    EXPECT_EQ(view.instrument, "");
    EXPECT_TRUE(document.sequencerData().empty());
    EXPECT_EQ(document.state(), DocumentState::Loaded); // format 1 with one track is read like format 0
}

// A file with no message is refused: a backup that holds nothing must not
// pass for one. It is whole, though, not cut off.
TEST_F(DocumentOpen, FileOfMetaEventsOnlyLeavesTheDocumentEmptyWithAWarning)
{
    const std::string path = writeFile("names-only.mid", midiFile(0, 1, concat({textMeta(3, "Bass"), kEndOfTrack})));

    // False although the file is well formed: the result tells whether a complete dump was loaded.
    EXPECT_FALSE(document.openDumpFile(path));

    expectEmptyDocumentShown();
    ASSERT_EQ(view.messages.size(), 1u);
    // A warning, where the refused files further down give an error.
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(view.messages[0].text, "\"names-only.mid\" holds no SysEx message.");
}

TEST_F(DocumentOpen, CutFileKeepsWhatCouldBeReadAndWarns)
{
    const Bytes whole =
        midiFile(0, 1, concat({sysexEvent(0, kKorvelPreset), sysexEvent(0, kKorvelPreset), kEndOfTrack}));
    // The end-of-track event takes at least four of the 8 bytes removed, so at most four are lost
    // from the second preset, its closing F7 among them. The first preset is untouched.
    const std::string path = writeFile("cut.mid", Bytes(whole.begin(), whole.end() - 8));

    EXPECT_FALSE(document.openDumpFile(path));

    EXPECT_EQ(document.events().size(), 1u);
    EXPECT_EQ(document.state(), DocumentState::Loaded);
    EXPECT_EQ(document.title(), "cut.mid");
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(view.messages[0].text, incompleteFileWarning("cut.mid", 1, ""));
    // Checks fixed words as well, because the expected text above comes from the function that
    // also words the warning.
    EXPECT_NE(view.messages[0].text.find("only 1 message could be read"), std::string::npos);
    EXPECT_NE(view.messages[0].text.find("is incomplete"), std::string::npos);
}

// A file whose messages stop before the end of its track is incomplete as a
// cut one is, in the window as in the companion: the same reader answers.
TEST_F(DocumentOpen, ReadingThatStopsEarlyIsIncompleteAndSaysWhere)
{
    // FF 51 03 is a tempo event with three data bytes; 07 A1 20 is 500000 microseconds per quarter
    // note, an ordinary value. No byte is missing from this file: it counts as incomplete because
    // the preset after the tempo event stays unread.
    const std::string path = writeFile(
        "tempo.mid", midiFile(0, 1,
                              concat({sysexEvent(0, kPresetFirst), Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                      sysexEvent(0, kPresetFirst), kEndOfTrack})));

    EXPECT_FALSE(document.openDumpFile(path));

    EXPECT_EQ(document.events().size(), 1u);
    EXPECT_TRUE(document.cameFromIncompleteFile());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(view.messages[0].text,
              "\"tempo.mid\" is incomplete: only 1 message could be read; the reading stopped after message 1, at a "
              "tempo event, with the rest of the track unread. Redo the dump, or open a complete copy of the file.");
}

// One file that cannot be opened as a dump. The label becomes part of the test name, so it must be
// unique and made of letters, digits and underscores.
struct RefusedFile {
    const char* label;
    Bytes content; // empty: the file is not created
    std::string expectedText;
};

class DocumentOpenRefused : public DocumentFixture, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(DocumentOpenRefused, SaysWhyAndLeavesTheDocumentEmpty)
{
    const RefusedFile& row = GetParam();
    // With empty content only the path is made, so opening fails with ENOENT, whose system text
    // the row "Missing" expects.
    const std::string path = row.content.empty() ? pathOf("dump.mid") : writeFile("dump.mid", row.content);

    EXPECT_FALSE(document.openDumpFile(path));

    // Stops the test here if there is no message, since the lines below index the first one.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].caption, "Ferrowick");
    EXPECT_EQ(view.messages[0].text, row.expectedText);
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Error);
    expectEmptyDocumentShown();
}

// A valid track, so that each row built on it fails for its header alone. The rows patch single
// bytes of the file: 1 to 3 turn MThd into MIDI, 13 is the low byte of the division, and 14 is the
// first letter of MTrk, right after the 14-byte header chunk.
const Bytes kOneDump = concat({textMeta(3, "Bass"), sysexEvent(0, kKorvelPreset), kEndOfTrack});
const std::string kNotMidi = "\"dump.mid\" is not a Standard MIDI File that Ferrowick can read.";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Document, DocumentOpenRefused,
    ::testing::Values(
        RefusedFile{"TwoTracks", midiFile(1, 2, kOneDump),
                    "Ferrowick supports only midi files with format 0 (single track)."},
        RefusedFile{"Missing", {}, std::string("Cannot open \"dump.mid\": ") + std::strerror(ENOENT) + "."},
        RefusedFile{"Text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, kNotMidi},
        RefusedFile{"UnfinishedWrite", [] { Bytes file = midiFile(0, 1, kOneDump); file[1] = 'I'; file[2] = 'D'; file[3] = 'I'; return file; }(),
                    kNotMidi},
        RefusedFile{"NoTrackChunk", [] { Bytes file = midiFile(0, 1, kOneDump); file[14] = '-'; return file; }(),
                    kNotMidi},
        RefusedFile{"DivisionZero", [] { Bytes file = midiFile(0, 1, kOneDump); file[13] = 0; return file; }(),
                    kNotMidi}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) { return info.param.label; });
// clang-format on

TEST_F(DocumentOpen, ClearEmptiesEverythingOpenBrought)
{
    // The block starts with 0x31 so that it is kept on opening; otherwise the check for an empty
    // block at the end would prove nothing.
    const std::string path = writeFile("bass.mid", midiFile(0, 1,
                                                            concat({textMeta(3, "Bass"), metaEvent(0x7F, {0x31, 0x05}),
                                                                    sysexEvent(0, kKorvelPreset), kEndOfTrack})));
    ASSERT_TRUE(document.openDumpFile(path));

    document.clearDump();

    expectEmptyDocumentShown();
    // Checked on the document, as the view has no call that shows the block.
    EXPECT_TRUE(document.sequencerData().empty());
}

// The enabled state of every control for each document state and port situation.
struct ControlsCase {
    // Used as the test name suffix, under the same rules as the labels of the refused files.
    const char* label;
    DocumentState state;
    // Separate from the state because the channel choice depends on it: while busy it is enabled
    // with a dump loaded and disabled without one.
    bool withEvents;
    std::uint16_t inputs;
    std::uint16_t outputs;
    std::vector<int> enabled; // all other controls of the table are disabled
};

class DocumentControls : public DocumentFixture, public ::testing::WithParamInterface<ControlsCase> {};

TEST_P(DocumentControls, FollowTheStateAndThePorts)
{
    const ControlsCase& row = GetParam();
    // Events and port counts are set before updateView, so that the control states it sends are
    // worked out from them. With 0 inputs, for example, Receive is disabled while the input port
    // choice stays enabled.
    if (row.withEvents) {
        document.replaceEvents({eventOf(kKorvelPreset)});
    }
    document.setPortCounts(row.inputs, row.outputs);
    document.updateView(row.state);

    for (int control : {kOpenButton, kSaveAsButton, kClearButton, kReceiveButton, kTransmitButton, kInputPortChoice,
                        kOutputPortChoice, kChannelChoice}) {
        // isEnabled also returns false for a control that was never set, so without this check a
        // forgotten control would pass as a disabled one.
        ASSERT_EQ(view.enabled.count(control), 1u) << "control " << control << " was not set";
        const bool expected = std::find(row.enabled.begin(), row.enabled.end(), control) != row.enabled.end();
        EXPECT_EQ(view.isEnabled(control), expected) << "control " << control;
    }
    EXPECT_EQ(document.state(), row.state);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Document, DocumentControls,
    ::testing::Values(
        ControlsCase{"EmptyWithPorts", DocumentState::Empty, false, 2, 2,
                     {kOpenButton, kReceiveButton, kInputPortChoice}},
        ControlsCase{"EmptyWithoutInput", DocumentState::Empty, false, 0, 2, {kOpenButton, kInputPortChoice}},
        ControlsCase{"LoadedWithPorts", DocumentState::Loaded, true, 2, 2,
                     {kSaveAsButton, kClearButton, kTransmitButton, kOutputPortChoice, kChannelChoice}},
        ControlsCase{"LoadedWithoutOutput", DocumentState::Loaded, true, 2, 0,
                     {kSaveAsButton, kClearButton, kOutputPortChoice, kChannelChoice}},
        ControlsCase{"BusyWithChannelDump", DocumentState::Busy, true, 2, 2, {kChannelChoice}},
        ControlsCase{"BusyEmpty", DocumentState::Busy, false, 2, 2, {}}),
    [](const ::testing::TestParamInfo<ControlsCase>& info) { return info.param.label; });
// clang-format on

TEST_F(DocumentOpen, BusyAndLoadedStatesKeepTheTexts)
{
    document.setTrackName("trackname");
    document.setInstrument("instrument");
    document.setTitle("untitled.mid");
    // Busy shows the texts as they were set, even the placeholder words.
    document.updateView(DocumentState::Busy);
    EXPECT_EQ(view.caption(), "untitled.mid");
    EXPECT_EQ(view.trackName, "trackname");
    EXPECT_EQ(view.instrument, "instrument");
    // Going to Empty resets the texts in the document too, not just on the view, as the last check
    // shows.
    document.updateView(DocumentState::Empty);
    EXPECT_EQ(view.caption(), "empty.mid");
    EXPECT_EQ(view.trackName, "");
    EXPECT_EQ(document.instrument(), "");
}

} // namespace
} // namespace ferrowick::testing
