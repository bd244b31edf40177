#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dumps/BrelkinDumptype.h"
#include "ferrowick/dump_view.h"
#include "midi/buffer.h"
#include "midi/event.h"

class ZKMidiFileReader;
class ZKMidiFileWriter;

namespace ferrowick {

// Document states.
constexpr int kStateBusy = -1;  // a worker runs, or the dialog is not yet initialised
constexpr int kStateEmpty = 0;
constexpr int kStateLoaded = 1;

constexpr const char* kEmptyTitle = "empty.mid";
constexpr const char* kUntitledTitle = "untitled.mid";
// Texts a fresh reception puts into the two fields; Save As does not write them.
constexpr const char* kTrackNamePlaceholder = "trackname";
constexpr const char* kInstrumentPlaceholder = "instrument";
constexpr const char* kApplicationCaption = "Ferrowick";
// Bytes of each event that the "Header" column shows.
constexpr std::size_t kHeaderColumnBytes = 5;
constexpr const char* kMultiTrackRefusal = "Ferrowick supports only midi files with format 0 (single track).";

// The warning for a cut file, or one with no readable message: how many
// messages could be read, and what to do.
std::string incompleteFileWarning(const std::string& name, std::size_t messagesRead);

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
    // The same for a file already in memory (read from standard input);
    // `name` names it in the title and the messages.
    bool openDumpBytes(std::vector<std::uint8_t> bytes, const std::string& name);

    // Writes the document as a Standard MIDI File. The target is replaced only
    // by a complete file; on failure it stays as it was, the title is kept and
    // the view shows why. The caption takes the new name on success.
    bool saveDumpFile(const std::string& path);

    // Empties the document and refreshes the view.
    void clearDump();

    // Sets the state and brings the whole view into line with the document.
    void updateView(int state);

    // Replaces m_dumptype by the classification of m_events as they are now.
    // The view may still read rows from the old object until the next
    // updateView, so a worker calls this through runOnUi, then updateView.
    void reclassify();

    EventList m_events;
    std::unique_ptr<BrelkinDumptype> m_dumptype;  // never null; refers to m_events
    buffer m_sequencerData;  // the maker's sequencer-specific block (first byte 0x31) from the last file opened
    std::string m_trackName;
    std::string m_instrument;
    std::string m_title;
    int m_state = kStateBusy;
    std::uint16_t m_inputCount = 0;   // set by the dialog once it has listed the ports
    std::uint16_t m_outputCount = 0;

private:
    bool openWith(ZKMidiFileReader& reader, const std::string& name);
    // False when the file was refused (and said so); what could be read is in m_events.
    bool readDumpFile(ZKMidiFileReader& reader, const std::string& name);
    // The bytes that a saved file holds for event `index`: the channel nibble
    // (byte 4's low bits) cleared where the dump type carries a channel, so
    // that saved dumps carry nibble 0 and Transmit puts the chosen channel back.
    // Answers the event itself when no byte changes, else `scratch` holding
    // the changed copy; the document keeps the bytes as received or opened.
    const midi::event& savedForm(std::size_t index, midi::event& scratch) const;
    // Why the writer failed; names event `failedAt` when it is the one too long.
    std::string writerFailureReason(const ZKMidiFileWriter& writer, std::size_t failedAt) const;
    bool reportSaveFailure(const std::string& path, const std::string& reason);
    void showError(const std::string& text);

    DumpView* m_view;
};

} // namespace ferrowick
