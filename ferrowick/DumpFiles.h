#pragma once

// Dump files of both kinds for the document, for the window and the
// companion alike: Standard MIDI Files through the document's own Open and
// Save As, .syx files through smf/SysexFile. Which kind a file is, its
// extension says; on standard input, its content.

#include <iosfwd>
#include <optional>
#include <string>

#include "ferrowick/DumpDocument.h"

namespace ferrowick {

// True for the extensions a dump can be written as: .mid, .midi and .syx.
bool isDumpFileName(const std::string& path);

// Replaces the document by the file's dump, as Open does; a .syx file gives
// its messages without pauses and no texts. A refusal is shown through the
// view; false then.
bool openAnyDumpFile(DumpDocument& document, DumpView& view, const std::string& path);

// "-" for a file name: standard input or output.
constexpr const char* kStandardStream = "-";

// Replaces the document by the dump read whole from `in`; its content tells
// the format ("MThd" or F0). Within the same size limit as a file; a SysEx
// stream is checked as it arrives.
bool openStandardInput(DumpDocument& document, DumpView& view, std::istream& in);

// Writes the document to `out` as Save As writes a file, as a MIDI file or
// as .syx (`asSysex`). A failure is shown through the view; false then.
bool saveToStandardOutput(DumpDocument& document, DumpView& view, std::ostream& out, bool asSysex);

// Writes the document as Save As does, or as a .syx file. A failure is shown
// through the view; false then, and the old file stays as it was.
bool saveAnyDumpFile(DumpDocument& document, DumpView& view, const std::string& path);

} // namespace ferrowick
