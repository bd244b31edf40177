#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dumps/BrelkinDumptype.h"
#include "ferrowick/DumpView.h"
#include "midi/buffer.h"
#include "midi/event.h"

class ZKMidiFileReader;
namespace files {
class InputFile;
class ReplacingFile;
} // namespace files
class ZKMidiFileWriter;

namespace ferrowick {

// The document's states.
enum class DocumentState : std::int32_t {
    Busy = -1,  // a worker runs, or the dialog is not yet initialised
    Empty = 0,  // no events
    Loaded = 1, // at least one event
};

constexpr const char* kEmptyTitle = "empty.mid";
constexpr const char* kUntitledTitle = "untitled.mid";
// Texts a fresh reception puts into the two fields; Save As does not write them.
constexpr const char* kTrackNamePlaceholder = "trackname";
constexpr const char* kInstrumentPlaceholder = "instrument";
constexpr const char* kApplicationCaption = "Ferrowick";
// Bytes of each event that the "Header" column shows.
constexpr std::size_t kHeaderColumnBytes = 5;
constexpr const char* kUnsavedDumpQuestion = "Save the received dump?";
constexpr const char* kMultiTrackRefusal = "Ferrowick supports only midi files with format 0 (single track).";

// The warning for a file that could not be read to its end: how many
// messages could be read, where the reading stopped when it stopped early
// (`stopPlace`, as ZKMidiFileReader::stopPlace says it; empty for a file
// that is cut off), and what to do.
std::string incompleteFileWarning(const std::string& name, std::size_t messagesRead, const std::string& stopPlace);
// The warning for a whole file that holds no message, only meta events.
std::string noMessageWarning(const std::string& name);

// What the user is about to do with a document from an incomplete file.
enum class IncompleteUse { Save, Transmit };
// The question before that: it names how many messages were read.
std::string incompleteUseQuestion(const std::string& name, std::size_t messagesRead, IncompleteUse use);

// Ferrowick's document: the dump last received, opened or cleared, its
// classification and its texts, with the file operations that the Open,
// Save As and Clear buttons start. It needs no window: everything it shows
// goes to a DumpView. All operations run on the user-interface thread.
class DumpDocument {
public:
    explicit DumpDocument(DumpView& view);
    DumpDocument(const DumpDocument&) = delete;
    DumpDocument& operator=(const DumpDocument&) = delete;

    void setView(DumpView& view) { m_view = &view; }

    // Replaces the document by a single-track Standard MIDI File and refreshes
    // the view. A file that is refused or cannot be read leaves the document
    // empty and is reported through the view; the answer is false then. A cut
    // file keeps what could be read, with a warning, and also answers false.
    bool openDumpFile(const std::string& path);
    // The same for a file opened already (within kDumpFileLimit).
    bool openDumpFile(const files::InputFile& file);
    // The same for a file already in memory (read from standard input);
    // `name` names it in the title and the messages.
    bool openDumpBytes(std::vector<std::uint8_t> bytes, const std::string& name);

    // Writes the document as a Standard MIDI File. The target is replaced only
    // by a complete file; on failure it stays as it was, the title is kept and
    // the view shows why. The caption takes the new name on success. A
    // document from an incomplete file is saved only after the user's yes.
    bool saveDumpFile(const std::string& path);
    // The same into a file that replaces its target only when it is
    // committed; it asks nothing, the caller has asked (mayUse).
    bool saveDumpFile(files::ReplacingFile& file);
    // After a save in any format: the new title, the dump no longer unsaved.
    void savedAs(std::string title);

    // True when the document may go on to `use`: it came from a complete
    // file (or a reception), or the user said yes to the view's question.
    bool mayUse(IncompleteUse use);

    // Empties the document and refreshes the view.
    void clearDump();

    // True while the document holds a dump that was received or edited and
    // not saved since: closing or clearing would lose it.
    bool hasUnsavedDump() const { return m_unsaved && !m_events.empty(); }
    // Before the dump is thrown away (closing, Clear): true when it may go.
    // An unsaved dump makes the view ask; Save runs `saveAs`, which answers
    // whether the dump was saved, and a dump not saved stays.
    bool mayDiscardDump(const std::function<bool()>& saveAs);
    // The name Save As suggests: the file's own name, or for a fresh
    // reception one made of the dump type's name ("korvel-presets.mid").
    std::string suggestedFileName() const;

    // Sets the state and brings the whole view into line with the document.
    void updateView(DocumentState state);
    // Loaded when the document holds events, else empty: the state every
    // operation and procedure ends in.
    DocumentState restingState() const;

    // Replaces the event list (a dump as saved: not unsaved) and classifies it again. The view is brought
    // into line only by the next updateView; until then the rows it was given
    // stay valid and answer for the new list.
    void replaceEvents(EventList&& events);
    // The texts of a fresh reception: the two placeholders, which Save As
    // does not write, and the title "untitled.mid".
    void setReceivedTexts();
    // A reception's events: as replaceEvents, and unsaved when there are any.
    void takeReceivedEvents(EventList&& events);
    // The texts as the command line gives them; shown at the next updateView.
    void setTrackName(std::string text) { m_trackName = std::move(text); }
    void setInstrument(std::string text) { m_instrument = std::move(text); }
    // The texts as the user types them: a loaded dump becomes unsaved, and
    // the caption says so at once.
    void editTrackName(std::string text);
    void editInstrument(std::string text);
    void setTitle(std::string title) { m_title = std::move(title); }
    // The ports listed at start-up; Receive and Transmit are enabled only
    // where there is one. Brings the two buttons into line at once.
    void setPortCounts(std::uint16_t inputs, std::uint16_t outputs);

    DocumentState state() const { return m_state; }
    const EventList& events() const { return m_events; }
    const BrelkinDumptype& dumptype() const { return *m_dumptype; }
    const buffer& sequencerData() const { return m_sequencerData; }
    const std::string& trackName() const { return m_trackName; }
    const std::string& instrument() const { return m_instrument; }
    const std::string& title() const { return m_title; }
    // The window's caption: the title with the document's marks (a leading
    // '*' while the dump is unsaved, " (incomplete)"). Every mark is added
    // here, so that they combine in one place.
    std::string captionText() const;
    // The document came from a file that could be read only in part; it
    // holds the messages that were read, and stays marked until it is
    // cleared or replaced (a saved copy is no more whole than its source).
    bool cameFromIncompleteFile() const { return m_fromIncompleteFile; }

private:
    // Replaces m_dumptype by the classification of m_events as they are now.
    void reclassify();
    bool openWith(ZKMidiFileReader& reader, const std::string& name);
    // False when the file was refused (and said so); what could be read is in m_events.
    bool readDumpFile(ZKMidiFileReader& reader, const std::string& name);
    // The bytes that a saved file holds for event `index`: the channel nibble
    // (byte 4's low bits) cleared where the dump type carries a channel, so
    // that saved dumps carry nibble 0 and Transmit puts the chosen channel back.
    // Answers the event itself when no byte changes, else `scratch` holding
    // the changed copy; the document keeps the bytes as received or opened.
    const midi::event& savedForm(std::size_t index, midi::event& scratch) const;
    // The meta events Save As writes ahead of the events, and the pause it
    // writes before event `index`.
    struct SavedMeta {
        std::uint8_t type;
        buffer data;
    };
    std::vector<SavedMeta> savedMetas() const;
    std::uint16_t savedPause(std::size_t index) const;
    // Reads the saved file back through `descriptor` and compares it with
    // what was meant to be written; empty when they are the same, else why
    // not, naming the first message that cannot be stored as it is.
    std::string readBackDifference(int descriptor, const std::vector<SavedMeta>& metas) const;
    // Why the writer failed; names event `failedAt` when it is the one too long.
    std::string writerFailureReason(const ZKMidiFileWriter& writer, std::size_t failedAt) const;
    bool reportSaveFailure(const files::ReplacingFile& file, const std::string& reason);
    void showError(const std::string& text);
    void enableTransferButtons();
    void markEdited();

    DumpView* m_view;
    EventList m_events;
    std::unique_ptr<BrelkinDumptype> m_dumptype; // never null; refers to m_events
    // The classification the view was last given, when replaceEvents has
    // made a new one since: kept until the next updateView, so that the
    // view never reads rows from a deleted object.
    std::unique_ptr<BrelkinDumptype> m_shownDumptype;
    buffer m_sequencerData; // the maker's sequencer-specific block (first byte 0x31) from the last file opened
    std::string m_trackName;
    std::string m_instrument;
    std::string m_title;
    bool m_fromIncompleteFile = false;
    DocumentState m_state = DocumentState::Busy;
    bool m_unsaved = false; // received or edited since the last open or save
    std::uint16_t m_inputCount = 0;
    std::uint16_t m_outputCount = 0;
};

} // namespace ferrowick
