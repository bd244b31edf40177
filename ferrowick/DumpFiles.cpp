#include "ferrowick/DumpFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <random>
#include <system_error>
#include <vector>

#include "ferrowick/dump_file_limit.h"
#include "files/FileNames.h"
#include "files/InputFile.h"
#include "files/ReplacingFile.h"
#include "smf/SysexFile.h"

namespace ferrowick {

bool isDumpFileName(const std::string& path)
{
    const std::string extension = files::lowerCaseExtension(path);
    return extension == ".mid" || extension == ".midi" || extension == ".syx";
}

namespace {

constexpr const char* kStandardInputName = "standard input";
constexpr std::size_t kPieceSize = 64 * 1024;

// The document after a .syx file was read into `events` (or refused).
bool showSysexDump(DumpDocument& document, DumpView& view, const std::string& name, EventList&& events, bool read,
                   const std::string& error)
{
    if (!read)
        view.showMessage(kApplicationCaption, error, MessageIcon::Error);
    document.replaceEvents(std::move(events));
    document.updateView(document.restingState());
    // An empty file read well keeps its own name as the title.
    if (read) {
        document.setTitle(name);
        view.showCaption(name);
    }
    return read;
}

std::size_t readPiece(std::istream& in, std::vector<std::uint8_t>& piece)
{
    piece.resize(kPieceSize);
    in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    piece.resize(static_cast<std::size_t>(in.gcount()));
    return piece.size();
}

bool readSysexStream(std::istream& in, std::vector<std::uint8_t> first, EventList& events, std::string& error)
{
    smf::SysexSplitter splitter(kStandardInputName, events);
    std::uint64_t total = 0;
    for (std::vector<std::uint8_t> piece = std::move(first); !piece.empty(); readPiece(in, piece)) {
        total += piece.size();
        if (total > kDumpFileLimit.bytes) {
            error = files::tooLargeRefusal(kStandardInputName, kDumpFileLimit);
            events.clear();
            return false;
        }
        if (!splitter.add(piece, error))
            return false;
    }
    return splitter.finish(error);
}

// Standard input as it comes: a MIDI file whole, SysEx checked piece by piece.
bool openStandardInputAsItComes(DumpDocument& document, DumpView& view, std::istream& in)
{
    std::vector<std::uint8_t> first;
    readPiece(in, first);
    static constexpr std::uint8_t kMidiFileId[] = {'M', 'T', 'h', 'd'};
    if (first.size() >= 4 && std::equal(first.begin(), first.begin() + 4, kMidiFileId)) {
        std::vector<std::uint8_t> bytes = std::move(first);
        std::vector<std::uint8_t> piece;
        while (readPiece(in, piece) > 0) {
            if (bytes.size() + piece.size() > kDumpFileLimit.bytes) {
                view.showMessage(kApplicationCaption, files::tooLargeRefusal(kStandardInputName, kDumpFileLimit),
                                 MessageIcon::Error);
                document.updateView(DocumentState::Empty);
                return false;
            }
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        return document.openDumpBytes(std::move(bytes), kStandardInputName);
    }
    std::string error;
    if (!first.empty() && first.front() != 0xF0) {
        error = std::string("\"") + kStandardInputName +
                "\" holds neither a Standard MIDI File (MThd ...) nor SysEx messages (F0 ... F7).";
        return showSysexDump(document, view, kStandardInputName, {}, false, error);
    }
    EventList events;
    const bool read = readSysexStream(in, std::move(first), events, error);
    return showSysexDump(document, view, kStandardInputName, std::move(events), read, error);
}

// Every Open goes through here, in the window and the companion alike. How
// much memory a file needs, its content decides: within the size limit, a
// file of millions of tiny messages can need more than the machine gives.
// Then the file is refused by name; the document changes only once a file
// is read whole, so it stays as it was.
template <typename Open>
bool refusedWhenOutOfMemory(DumpView& view, const std::string& name, Open open)
{
    try {
        return open();
    } catch (const std::bad_alloc&) {
        // What the reading took is freed by now, so the message has room.
        view.showMessage(kApplicationCaption, files::outOfMemoryRefusal(name), MessageIcon::Error);
        return false;
    }
}

} // namespace

bool openAnyDumpFile(DumpDocument& document, DumpView& view, const std::string& path)
{
    // The path is looked at once; from here on the open file answers.
    const files::InputFile file(path, kDumpFileLimit);
    return refusedWhenOutOfMemory(view, file.name(), [&] {
        if (file.extension() != smf::kSysexExtension)
            return document.openDumpFile(file);
        std::string error;
        EventList events;
        const bool read = smf::readSysexFile(file, events, error);
        return showSysexDump(document, view, file.name(), std::move(events), read, error);
    });
}

bool openStandardInput(DumpDocument& document, DumpView& view, std::istream& in)
{
    return refusedWhenOutOfMemory(view, kStandardInputName,
                                  [&] { return openStandardInputAsItComes(document, view, in); });
}

bool saveToStandardOutput(DumpDocument& document, DumpView& view, std::ostream& out, bool asSysex)
{
    // The MIDI file is completed by going back to its head, which a pipe
    // cannot do: the file is written in a private folder, then copied out.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    std::string folder;
    std::random_device random;
    // create_directory is false for a folder that exists: another name then.
    for (int attempt = 0; attempt < 100 && !error && folder.empty(); ++attempt) {
        const std::filesystem::path candidate = temporary / ("ferrowick-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, error)) {
            folder = files::utf8FromPath(candidate);
            // The dump is nobody else's business.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
        }
    }
    if (folder.empty()) {
        view.showMessage(kApplicationCaption, "Cannot write to standard output: no temporary folder.",
                         MessageIcon::Error);
        return false;
    }
    const std::string title = document.title();
    const std::string file = folder + (asSysex ? "/dump.syx" : "/dump.mid");
    bool written = saveAnyDumpFile(document, view, file);
    if (written) {
        std::ifstream in(files::pathFromUtf8(file), std::ios::binary);
        out << in.rdbuf();
        out.flush();
        written = static_cast<bool>(out);
        if (!written)
            view.showMessage(kApplicationCaption, "Cannot write to standard output.", MessageIcon::Error);
    }
    std::filesystem::remove_all(files::pathFromUtf8(folder), error);
    document.setTitle(title);
    return written;
}

bool saveAnyDumpFile(DumpDocument& document, DumpView& view, const std::string& path)
{
    if (!document.mayUse(IncompleteUse::Save))
        return false; // the user said no: nothing is written
    // The path is looked at once; from here on the file being written answers.
    files::ReplacingFile file(path);
    if (files::lowerCaseExtension(file.targetName()) != smf::kSysexExtension)
        return document.saveDumpFile(file);

    std::string error;
    if (!smf::writeSysexFile(file, document.events(), error)) {
        view.showMessage(kApplicationCaption, error, MessageIcon::Error);
        return false;
    }
    document.savedAs(file.targetName());
    return true;
}

} // namespace ferrowick
