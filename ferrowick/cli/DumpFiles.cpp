/*
 * Opens and saves a dump in either format. A path that isSysexPath accepts is read or written here
 * as raw SysEx, with the error box, title and view state handled around it; another path goes to
 * the document's own MIDI file functions.
 */
#include "ferrowick/cli/DumpFiles.h"

#include <filesystem>

#include "ferrowick/SysexFile.h"
#include "smf/FileNames.h"

namespace ferrowick {

bool isDumpFileName(const std::string& path)
{
    const std::string extension = lowerCaseExtension(path);
    return extension == ".mid" || extension == ".midi" || extension == ".syx";
}

bool openAnyDumpFile(DumpDocument& document, DumpView& view, const std::string& path)
{
    if (!isSysexPath(path))
        return document.openDumpFile(path);

    std::string error;
    const bool read = readSysexFile(path, document.m_events, error);
    if (!read)
        view.showMessage(kApplicationCaption, error, MessageIcon::Error);
    // Runs after a failed read too, so that the classification, title and state fit whatever
    // events the document now holds. False with events left is what infoCommand shows as an
    // incomplete file.
    document.reclassify();
    document.m_title = utf8FileName(path);
    document.updateView(document.m_events.empty() ? kStateEmpty : kStateLoaded);
    return read;
}

bool saveAnyDumpFile(DumpDocument& document, DumpView& view, const std::string& path)
{
    if (!isSysexPath(path))
        return document.saveDumpFile(path);

    std::string error;
    if (!writeSysexFile(path, document.m_events, error)) {
        view.showMessage(kApplicationCaption, error, MessageIcon::Error);
        return false;
    }
    // The title changes after a successful write, so a failed save leaves the old one standing.
    document.m_title = utf8FileName(path);
    view.showCaption(document.m_title);
    return true;
}

} // namespace ferrowick
