/*
 * Keeps one dump with its texts, title and flags, and moves it between files, the instrument side
 * and the view. Opening reads a file completely, takes over its content and then refreshes the
 * view; saving writes a new file, reads it back, and lets it replace the old one only when both
 * agree. The classification in m_dumptype refers to m_events, so a change of the list must be
 * followed by reclassify and then updateView. Until that refresh, m_shownDumptype keeps alive the
 * object that the view still holds.
 */
#include "ferrowick/DumpDocument.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "dumps/create_dumptype.h"
#include "ferrowick/dump_file_limit.h"
#include "files/FileNames.h"
#include "files/InputFile.h"
#include "files/ReplacingFile.h"
#include "midi/byte_rules.h"
#include "ports/port_texts.h"
#include "smf/ZKMidiFileReader.h"
#include "smf/ZKMidiFileWriter.h"

namespace ferrowick {

namespace {

constexpr std::uint16_t kDivision = 24;
constexpr std::uint16_t kFirstEventPause = 2; // seconds
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaInstrument = 0x04;
constexpr std::uint8_t kMetaSequencerSpecific = 0x7F;

// Meta event text: its bytes up to the first zero byte.
std::string textOf(const buffer& data)
{
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return std::string(data.begin(), end);
}

buffer bytesOf(const std::string& text)
{
    return buffer(text.begin(), text.end());
}

// Keeps an empty text, or a placeholder the user left as it was, out of the saved file.
bool isWorthWriting(const std::string& text, const char* placeholder)
{
    return !text.empty() && text != placeholder;
}

} // namespace

// The classification keeps a reference to m_events, so later changes are made inside that same
// list object.
DumpDocument::DumpDocument(DumpView& view) : m_view(&view), m_dumptype(createDumptype(m_events)) {}

// Leaves the view as it is; the caller has to run updateView to show the new list.
void DumpDocument::replaceEvents(EventList&& events)
{
    m_events = std::move(events);
    m_unsaved = false;
    m_fromIncompleteFile = false;
    reclassify();
}

void DumpDocument::reclassify()
{
    // Classified first, so that a failure leaves the old classification in place.
    std::unique_ptr<BrelkinDumptype> classified = createDumptype(m_events);
    // The view holds the classification it was last given until updateView
    // gives it the new one.
    if (!m_shownDumptype)
        m_shownDumptype = std::move(m_dumptype);
    // If m_shownDumptype was already taken, the object replaced here came from an earlier
    // reclassify without a refresh; the view never got it, so it can go at once.
    m_dumptype = std::move(classified);
}

void DumpDocument::takeReceivedEvents(EventList&& events)
{
    replaceEvents(std::move(events));
    // Must come after replaceEvents, which resets the flag. It asks m_events because `events` has
    // been moved from.
    m_unsaved = !m_events.empty();
}

void DumpDocument::editTrackName(std::string text)
{
    m_trackName = std::move(text);
    markEdited();
}

void DumpDocument::editInstrument(std::string text)
{
    m_instrument = std::move(text);
    markEdited();
}

void DumpDocument::markEdited()
{
    if (m_events.empty())
        return; // texts without a dump: nothing to lose
    m_unsaved = true;
    m_view->showCaption(captionText());
}

// A title from a file is suggested unchanged. An untitled dump is named after its type: "Korvel
// Soundbank S01" becomes "korvel-soundbank-s01.mid".
std::string DumpDocument::suggestedFileName() const
{
    const std::string_view type = m_dumptype->name();
    if (m_title != kUntitledTitle || type.empty())
        return m_title;
    std::string name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (const char c : type)
        name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + ".mid";
}

// True means the caller may go on and drop the dump. After the answer Save, that depends on
// saveAs, so a save that reports false keeps the dump.
bool DumpDocument::mayDiscardDump(const std::function<bool()>& saveAs)
{
    if (!hasUnsavedDump())
        return true;
    switch (m_view->askSaveUnsavedDump(kUnsavedDumpQuestion)) {
    case UnsavedDumpAnswer::Save: return saveAs();
    case UnsavedDumpAnswer::Discard: return true;
    case UnsavedDumpAnswer::Cancel: break;
    }
    return false;
}

// Sets the same placeholders that savedMetas leaves out, so a received dump saved without edits
// gets no text events.
void DumpDocument::setReceivedTexts()
{
    m_trackName = kTrackNamePlaceholder;
    m_instrument = kInstrumentPlaceholder;
    m_title = kUntitledTitle;
}

// The counts are stored because updateView needs them again whenever the state changes.
void DumpDocument::setPortCounts(std::uint16_t inputs, std::uint16_t outputs)
{
    m_inputCount = inputs;
    m_outputCount = outputs;
    enableTransferButtons();
}

DocumentState DumpDocument::restingState() const
{
    return m_events.empty() ? DocumentState::Empty : DocumentState::Loaded;
}

void DumpDocument::showError(const std::string& text)
{
    m_view->showMessage(kApplicationCaption, text, MessageIcon::Error);
}

namespace {

std::string messagesReadPhrase(std::size_t messagesRead)
{
    return messagesRead == 0   ? std::string("no message could be read")
           : messagesRead == 1 ? std::string("only 1 message could be read")
                               : "only " + groupedNumber(messagesRead) + " messages could be read";
}

} // namespace

// messagesRead also serves as the number of the last message read, counted from 1: with 3 read and
// a stop place given, the text says "after message 3". Without a stop place it says that the rest
// is missing or cut off.
std::string incompleteFileWarning(const std::string& name, std::size_t messagesRead, const std::string& stopPlace)
{
    const std::string where =
        messagesRead == 0 ? std::string("before the first message") : "after message " + std::to_string(messagesRead);
    const std::string why =
        stopPlace.empty() ? std::string("the rest of the file is missing or cut off")
                          : "the reading stopped " + where + ", " + stopPlace + ", with the rest of the track unread";
    return "\"" + name + "\" is incomplete: " + messagesReadPhrase(messagesRead) + "; " + why +
           ". Redo the dump, or open a complete copy of the file.";
}

std::string noMessageWarning(const std::string& name)
{
    return "\"" + name + "\" holds no SysEx message.";
}

// messagesRead is at least 1 when mayUse asks, since openWith marks a document as incomplete only
// if it has events.
std::string incompleteUseQuestion(const std::string& name, std::size_t messagesRead, IncompleteUse use)
{
    const std::string these =
        messagesRead == 1 ? "this 1 message" : "these " + groupedNumber(messagesRead) + " messages";
    const std::string question = use == IncompleteUse::Save
                                     ? " A saved copy holds only " + these +
                                           ", and nothing in it will show that the rest is missing. Save it anyway?"
                                     : " Transmit only " + these + " to the instrument?";
    return "\"" + name + "\" is incomplete: " + messagesReadPhrase(messagesRead) + "." + question;
}

std::string DumpDocument::captionText() const
{
    // A leading '*' marks a dump that closing or Clear would lose.
    const std::string title = hasUnsavedDump() ? "*" + m_title : m_title;
    return m_fromIncompleteFile ? title + " (incomplete)" : title;
}

// A complete dump passes without a question, as the right side of || is then not evaluated.
bool DumpDocument::mayUse(IncompleteUse use)
{
    return !m_fromIncompleteFile ||
           m_view->askQuestion(kApplicationCaption, incompleteUseQuestion(m_title, m_events.size(), use));
}

bool DumpDocument::openDumpFile(const std::string& path)
{
    return openDumpFile(files::InputFile(path, kDumpFileLimit));
}

bool DumpDocument::openDumpFile(const files::InputFile& file)
{
    ZKMidiFileReader reader(file);
    return openWith(reader, file.name());
}

bool DumpDocument::openDumpBytes(std::vector<std::uint8_t> bytes, const std::string& name)
{
    ZKMidiFileReader reader(std::move(bytes));
    return openWith(reader, name);
}

// Common end of the ways to open a dump. True means a complete dump with at least one message was
// loaded.
bool DumpDocument::openWith(ZKMidiFileReader& reader, const std::string& name)
{
    const bool read = readDumpFile(reader, name);
    // readDumpFile also returns true for a file that breaks off, so the reader is asked
    // separately. With no message read there is nothing to save or transmit, and no mark is set.
    m_fromIncompleteFile = read && reader.incomplete() && !m_events.empty();
    updateView(restingState());
    // After the refresh, so that the window shows what could be read behind the warning.
    if (read && reader.incomplete()) {
        // Uses `name`, not m_title, which updateView has reset if no message was read.
        m_view->showMessage(kApplicationCaption, incompleteFileWarning(name, m_events.size(), reader.stopPlace()),
                            MessageIcon::Warning);
        // False although the messages that could be read stay loaded; mayUse asks before they are
        // saved.
        return false;
    }
    if (read && m_events.empty()) {
        m_view->showMessage(kApplicationCaption, noMessageWarning(name), MessageIcon::Warning);
        return false;
    }
    return read;
}

// False means that the file was refused and the user told why. The checks run from the file as a
// whole to its track, so the first one that fails gives the message.
bool DumpDocument::readDumpFile(ZKMidiFileReader& reader, const std::string& name)
{
    if (!reader.refusal().empty()) {
        showError(reader.refusal());
        return false;
    }
    if (reader.trackCount() > 1) {
        showError(kMultiTrackRefusal);
        return false;
    }
    if (!reader.readTrackHeader()) {
        if (reader.incomplete())
            return true; // the file ends right after its header: warned of as incomplete
        showError("\"" + name + "\" is not a Standard MIDI File that Ferrowick can read.");
        return false;
    }

    // Read whole before the document changes: a file that needs more memory
    // than there is (std::bad_alloc) leaves the document as it was.
    std::string trackName = m_trackName;
    std::string instrument = m_instrument;
    buffer sequencerData = m_sequencerData;
    std::uint8_t type = 0;
    buffer data;
    // Of several events of one kind the last one counts, and a kind the file lacks keeps the
    // document's present value. A sequencer block counts only if it starts with the maker's
    // identification.
    while (reader.readMetaEvent(type, data)) {
        if (type == kMetaTrackName)
            trackName = textOf(data);
        else if (type == kMetaInstrument)
            instrument = textOf(data);
        else if (type == kMetaSequencerSpecific && !data.empty() && data.front() == midi::kBrelkinMakerId)
            sequencerData = data;
    }
    EventList events;
    reader.readEvents(events);
    // Swapped rather than assigned, so that `events` keeps the old list until the new one is
    // classified.
    m_events.swap(events);
    try {
        reclassify();
    } catch (const std::bad_alloc&) {
        // reclassify left the old classification in place, so the old list has to return to match
        // it.
        m_events.swap(events);
        throw;
    }
    m_trackName = std::move(trackName);
    m_instrument = std::move(instrument);
    m_sequencerData = std::move(sequencerData);
    m_title = name;
    m_unsaved = false;
    return true;
}

bool DumpDocument::saveDumpFile(const std::string& path)
{
    if (!mayUse(IncompleteUse::Save))
        return false; // the user said no: nothing is written
    files::ReplacingFile file(path);
    return saveDumpFile(file);
}

// Does not ask about an incomplete dump; the overload with a path does that before it creates the
// file.
bool DumpDocument::saveDumpFile(files::ReplacingFile& file)
{
    if (!file.isOpen())
        return reportSaveFailure(file, file.reason());
    // Collected once, so that writing and reading back use the same list.
    const std::vector<SavedMeta> metas = savedMetas();
    {
        ZKMidiFileWriter writer(file.descriptor(), kDivision, file.writes());
        writer.beginTrack();
        for (const SavedMeta& meta : metas)
            writer.writeMetaEvent(meta.type, meta.data, false);
        // Event by event, so that saving holds one event's copy at most, not the whole list's.
        midi::event scratch;
        // Declared outside the loop because the failure report needs it: after a break it is the
        // message being written, otherwise the number of messages.
        std::size_t index = 0;
        for (; index < m_events.size(); ++index) {
            writer.writeEvent(savedForm(index, scratch), savedPause(index));
            if (!writer.good())
                break; // nothing more would reach the file
        }
        writer.endTrack();
        // The loop just stops on a failure; the report is made here, together with failures from
        // finishing the file.
        if (!writer.close())
            return reportSaveFailure(file, writerFailureReason(writer, index));
    }
    // A file that does not read back as it was meant never replaces the old one.
    if (const std::string difference = readBackDifference(file.descriptor(), metas); !difference.empty())
        return reportSaveFailure(file, difference + "; nothing was replaced");
    if (!file.commit())
        return reportSaveFailure(file, file.reason());

    // Reached only after the commit, so a failed save leaves the title and the unsaved mark
    // unchanged.
    savedAs(file.targetName());
    return true;
}

void DumpDocument::savedAs(std::string title)
{
    m_title = std::move(title);
    m_unsaved = false;
    m_view->showCaption(captionText());
}

// The order matters: readBackDifference expects the events in the order in which they were written
// from this list.
std::vector<DumpDocument::SavedMeta> DumpDocument::savedMetas() const
{
    std::vector<SavedMeta> metas;
    if (isWorthWriting(m_trackName, kTrackNamePlaceholder))
        metas.push_back({kMetaTrackName, bytesOf(m_trackName)});
    if (isWorthWriting(m_instrument, kInstrumentPlaceholder))
        metas.push_back({kMetaInstrument, bytesOf(m_instrument)});
    if (!m_sequencerData.empty())
        metas.push_back({kMetaSequencerSpecific, m_sequencerData});
    return metas;
}

// The first message gets 2 s whatever its own pause is, so pauses of 0 and 3 s are saved as 2 and
// 3. Writing and checking both ask here and so agree.
std::uint16_t DumpDocument::savedPause(std::size_t index) const
{
    return index == 0 ? kFirstEventPause : m_events[index].offset();
}

// Returns an empty text when the file holds what was meant, otherwise the reason for the error
// message.
std::string DumpDocument::readBackDifference(int descriptor, const std::vector<SavedMeta>& metas) const
{
    // Event by event through the same reader as Open, so that checking
    // holds no second copy of the dump.
    ZKMidiFileReader reader(descriptor);
    if (!reader.refusal().empty())
        return reader.refusal();
    if (reader.trackCount() != 1 || !reader.readTrackHeader())
        return "the new file does not read back as a MIDI file";
    std::uint8_t type = 0;
    buffer data;
    for (const SavedMeta& meta : metas) {
        if (!reader.readMetaEvent(type, data) || type != meta.type || data != meta.data)
            return "the track name, instrument or maker's block does not read back as it was written";
    }
    midi::event scratch;
    midi::event read;
    std::uint16_t pause = 0;
    for (std::size_t index = 0; index < m_events.size(); ++index) {
        const midi::event& meant = savedForm(index, scratch);
        // Compares the bytes alone; the pause is checked below and has its own message.
        const bool same = reader.readEvent(read, pause) && static_cast<const buffer&>(read) == meant;
        if (!same) {
            const std::string why = ZKMidiFileWriter::storingProblem(meant);
            return "message " + std::to_string(index) +
                   " cannot be stored as it is: " + (why.empty() ? std::string("it reads back differently") : why);
        }
        if (pause != savedPause(index))
            return "the pause before message " + std::to_string(index) + " reads back as " + std::to_string(pause) +
                   " s instead of " + std::to_string(savedPause(index)) + " s";
    }
    // All expected messages have been read, so one more event, or a track that breaks off, means
    // that the file differs.
    if (reader.readEvent(read, pause) || reader.incomplete())
        return "the new file reads back with more or other events than were written";
    return {};
}

// Returns either the event in the list or `scratch`, so the result holds only until `scratch` is
// used again or the list changes. With byte 4 = 0x05 in a dump that carries channels, the saved
// byte is 0x00, and the loaded event keeps its 0x05.
const midi::event& DumpDocument::savedForm(std::size_t index, midi::event& scratch) const
{
    const midi::event& event = m_events[index];
    const MidiChannelRule channels = m_dumptype->midiChannelRule();
    if (!channels.holdsChannel(index, event))
        return event;
    // Copies the bytes but not the pause, which is why callers take that from savedPause.
    scratch.assign(event.begin(), event.end());
    channels.setChannel(index, scratch, MidiChannelRule::kSavedChannel);
    return scratch;
}

std::string DumpDocument::writerFailureReason(const ZKMidiFileWriter& writer, std::size_t failedAt) const
{
    switch (writer.failure()) {
    case ZKMidiFileWriter::Failure::tooLong:
        // The failure can also stem from a text written before the messages, so the message is
        // named only if its own size exceeds the limit.
        if (failedAt < m_events.size() && m_events[failedAt].size() > ZKMidiFileWriter::kLargestSysexSize)
            return "message " + std::to_string(failedAt) + " is " + std::to_string(m_events[failedAt].size()) +
                   " bytes long, and a MIDI file holds SysEx messages of at most " +
                   std::to_string(ZKMidiFileWriter::kLargestSysexSize) + " bytes";
        return "a text or message is too long for a MIDI file";
    case ZKMidiFileWriter::Failure::trackTooLong:
        return "the messages take more than the " + std::to_string(ZKMidiFileWriter::kLargestTrackLength) +
               " bytes that a MIDI file's track holds";
    default: return files::writeFailureReason(writer.error());
    }
}

// Returns false so that saveDumpFile can report and leave in one statement.
bool DumpDocument::reportSaveFailure(const files::ReplacingFile& file, const std::string& reason)
{
    showError(file.failureText(reason));
    return false;
}

// The maker's block is cleared here because updateView does not do it; left behind, it would be
// written with the next dump.
void DumpDocument::clearDump()
{
    m_events.clear();
    reclassify();
    m_sequencerData.clear();
    updateView(DocumentState::Empty);
}

// Brings the whole view in line with the document. For Empty it first resets texts, title and
// flags, since the caption and fields shown next are made from them.
void DumpDocument::updateView(DocumentState state)
{
    m_state = state;
    if (state == DocumentState::Empty) {
        m_trackName.clear();
        m_instrument.clear();
        m_title = kEmptyTitle;
        m_unsaved = false;
        m_fromIncompleteFile = false;
    }
    m_view->showCaption(captionText());
    m_view->showTrackName(m_trackName);
    m_view->showInstrument(m_instrument);
    m_view->showDumpType(std::string(m_dumptype->name()));

    const bool empty = state == DocumentState::Empty;
    const bool loaded = state == DocumentState::Loaded;
    // Open needs an empty document, Save As and Clear a loaded one; in a state that is neither,
    // all three are off.
    m_view->setControlEnabled(kOpenButton, empty);
    m_view->setControlEnabled(kSaveAsButton, loaded);
    m_view->setControlEnabled(kClearButton, loaded);
    enableTransferButtons();
    m_view->setControlEnabled(kInputPortChoice, empty);
    m_view->setControlEnabled(kOutputPortChoice, loaded);
    // Depends on the dump type alone, not on the state.
    m_view->setControlEnabled(kChannelChoice, m_dumptype->hasMidiChannel());

    m_view->showEvents(*m_dumptype);
    // Only now, after showEvents has given the view the new classification, may the old one be
    // destroyed.
    m_shownDumptype.reset();
}

// Works from the stored state and counts, so it can run after either changes: a loaded dump with 0
// outputs leaves Transmit off until setPortCounts reports a port.
void DumpDocument::enableTransferButtons()
{
    m_view->setControlEnabled(kReceiveButton, m_state == DocumentState::Empty && m_inputCount > 0);
    m_view->setControlEnabled(kTransmitButton, m_state == DocumentState::Loaded && m_outputCount > 0);
}

} // namespace ferrowick
