#pragma once

// .syx files: raw System Exclusive messages back to back, F0 ... F7 each,
// with nothing between them and no timing. Other SysEx tools (amidi -r and
// -s among them) read and write this layout.

#include <cstdint>
#include <span>
#include <string>

#include "files/InputFile.h"
#include "files/InputFileCheck.h"
#include "files/ReplacingFile.h"
#include "midi/event.h"

namespace smf {

// The extension of a .syx file, as files::lowerCaseExtension gives it.
constexpr const char* kSysexExtension = ".syx";

// True when the path's extension is .syx (in any case).
bool isSysexPath(const std::string& path);

// True when `event` is one whole SysEx message: F0, data bytes below 0x80,
// F7. Only such events can be written to a .syx file.
bool isSysexMessage(const buffer& event);

// Splits bytes into SysEx messages as they arrive, piece by piece, each
// message an event with pause 0. Every byte must belong to a whole message:
// a stray byte or a status byte inside a message is refused at once, with a
// text naming its offset; `name` names the file in it.
class SysexSplitter {
public:
    SysexSplitter(const std::string& name, EventList& events);

    // The next bytes of the file; false at the first one that does not fit.
    bool add(std::span<const std::uint8_t> bytes, std::string& error);
    // The end of the file: false when a message has no F7.
    bool finish(std::string& error);
    // True while the last event is a message still waiting for its F7.
    bool inMessage() const { return m_inMessage; }

private:
    bool refuse(std::string text, std::string& error);

    std::string m_name;
    EventList& m_events;
    std::uint64_t m_offset = 0;       // of the next byte given
    std::uint64_t m_messageStart = 0; // of the open message's F0
    bool m_inMessage = false;
};

// Splits `bytes` into SysEx messages as SysexSplitter does, all at once.
bool splitSysexMessages(std::span<const std::uint8_t> bytes, const std::string& name, EventList& events,
                        std::string& error);

// Reads a .syx file into `events`, checking each piece as it arrives. An
// empty file gives an empty list. FIFOs, devices, folders and files larger
// than `limit` are refused before anything is read.
bool readSysexFile(const std::string& path, const files::SizeLimit& limit, EventList& events, std::string& error);
// The same for an input file opened already, within its own limit.
bool readSysexFile(const files::InputFile& input, EventList& events, std::string& error);

// Writes the events' bytes back to back. The target is replaced only by a
// complete file that reads back as the same messages; on failure it stays as
// it was. Events that are not whole SysEx messages are refused before
// anything is written.
bool writeSysexFile(const std::string& path, const EventList& events, std::string& error);
// The same into a file that replaces its target only when it is committed.
bool writeSysexFile(files::ReplacingFile& file, const EventList& events, std::string& error);

} // namespace smf
