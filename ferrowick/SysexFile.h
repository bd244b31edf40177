#pragma once

// .syx files: raw System Exclusive messages back to back, F0 ... F7 each,
// with nothing between them and no timing. Other SysEx tools (amidi -r and
// -s among them) read and write this layout.

#include <cstdint>
#include <span>
#include <string>

#include "midi/event.h"

namespace ferrowick {

// The path's extension in lower case, with its dot: ".syx".
std::string lowerCaseExtension(const std::string& path);

// True when the path's extension is .syx (in any case).
bool isSysexPath(const std::string& path);

// True when `event` is one whole SysEx message: F0, data bytes below 0x80,
// F7. Only such events can be written to a .syx file.
bool isSysexMessage(const buffer& event);

// Splits `bytes` into SysEx messages, each an event with pause 0. Every byte
// must belong to a whole message: stray bytes, a status byte inside a message
// and a message without its F7 are refused with a text naming the offset.
// `name` is the file's name for that text.
bool splitSysexMessages(std::span<const std::uint8_t> bytes, const std::string& name, EventList& events,
                        std::string& error);

// Reads a .syx file into `events`. An empty file gives an empty list.
bool readSysexFile(const std::string& path, EventList& events, std::string& error);

// Writes the events' bytes back to back. The target is replaced only by a
// complete file; on failure it stays as it was. Events that are not whole
// SysEx messages are refused before anything is written.
bool writeSysexFile(const std::string& path, const EventList& events, std::string& error);

} // namespace ferrowick
