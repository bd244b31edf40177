/*
 * Converts between the bytes of a .syx file and a list of events, one event per SysEx message.
 * Reading loads the whole file and passes it to the splitter, which accepts it entirely or leaves
 * the list empty with an error text. Writing checks the events first, then sends their bytes
 * through a ReplacingFile, so the target changes at the final commit and not before.
 */
#include "ferrowick/SysexFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ferrowick/ReplacingFile.h"
#include "smf/ZKofstream.h"

namespace ferrowick {

namespace {

constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;

std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// "1234 (0x4D2)": decimal for people, hexadecimal for hex editors.
std::string offsetText(std::size_t offset)
{
    // The longest text for a 64-bit offset is 41 characters: 20 decimal digits, 16 hexadecimal
    // digits and 5 of punctuation and prefix.
    char text[48];
    std::snprintf(text, sizeof text, "%zu (0x%zX)", offset, offset);
    return text;
}

std::string byteText(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// A stream can fail without setting errno; EIO then keeps the text from naming success as the
// cause.
std::string systemError(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

} // namespace

std::string lowerCaseExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char of a non-ASCII name can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isSysexPath(const std::string& path)
{
    return lowerCaseExtension(path) == ".syx";
}

// The size test comes first: it makes front() and back() valid and keeps begin() + 1 from passing
// end() - 1. The two bytes F0 F7 alone pass, with no data between them.
bool isSysexMessage(const buffer& event)
{
    return event.size() >= 2 && event.front() == kSysexStart && event.back() == kSysexEnd &&
           std::all_of(event.begin() + 1, event.end() - 1, [](std::uint8_t byte) { return byte < 0x80; });
}

bool splitSysexMessages(std::span<const std::uint8_t> bytes, const std::string& name, EventList& events,
                        std::string& error)
{
    events.clear();
    std::size_t start = 0;
    while (start < bytes.size()) {
        if (bytes[start] != kSysexStart) {
            error = "\"" + name + "\" is not a SysEx file: byte " + byteText(bytes[start]) + " at offset " +
                    offsetText(start) + " is outside a SysEx message (F0 ... F7).";
            events.clear();
            return false;
        }
        // The search begins after the F0, which is itself a status byte and would otherwise be
        // found at once. Whatever has its high bit set ends the search, so a real-time byte such
        // as F8 inside a message is refused too.
        const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(start) + 1;
        const auto status = std::find_if(data, bytes.end(), [](std::uint8_t byte) { return byte >= 0x80; });
        if (status == bytes.end()) {
            error = "\"" + name + "\" ends inside a SysEx message: the message at offset " + offsetText(start) +
                    " has no F7.";
            events.clear();
            return false;
        }
        const auto statusOffset = static_cast<std::size_t>(status - bytes.begin());
        if (*status != kSysexEnd) {
            error = "\"" + name + "\" is not a SysEx file: the message at offset " + offsetText(start) +
                    " is broken by byte " + byteText(*status) + " at offset " + offsetText(statusOffset) +
                    " before its F7.";
            events.clear();
            return false;
        }
        // The range includes the F7, and the next message must start right after it. For F0 01 F7
        // F0 02 F7 the first pass finds F7 at offset 2 and continues at 3; the second finds it at
        // 5, and start = 6 ends the loop.
        events.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start), status + 1);
        start = statusOffset + 1;
    }
    return true;
}

bool readSysexFile(const std::string& path, EventList& events, std::string& error)
{
    events.clear();
    const std::string name = fileNameOf(path);
    // Cleared so that a value left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "Cannot open \"" + name + "\": " + systemError(errno) + ".";
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "Cannot read \"" + name + "\": " + systemError(errno) + ".";
        return false;
    }
    return splitSysexMessages(bytes, name, events, error);
}

bool writeSysexFile(const std::string& path, const EventList& events, std::string& error)
{
    const std::string name = fileNameOf(path);
    // Runs before the ReplacingFile exists, so a refused event leaves no temporary file behind.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!isSysexMessage(events[i])) {
            error = "Cannot save \"" + name + "\": event " + std::to_string(i) +
                    " is not a SysEx message (F0 ... F7), and a .syx file holds nothing else.";
            return false;
        }
    }

    ReplacingFile file(path);
    if (!file.isOpen()) {
        error = saveFailureText(path, file.reason());
        return false;
    }
    {
        // The inner block ends the stream's life before commit() renames the file. An early return
        // from here destroys the uncommitted ReplacingFile, which removes the temporary file.
        ZKofstream out(file.descriptor());
        for (const midi::event& event : events) {
            if (!out.write(reinterpret_cast<const char*>(event.data()), static_cast<std::streamsize>(event.size())))
                break;
        }
        // Closed before the test, so that an error that shows up at closing also counts as a
        // failed save.
        out.close();
        if (!out) {
            error = saveFailureText(path, writeFailureReason(out.error()));
            return false;
        }
    }
    if (!file.commit()) {
        error = saveFailureText(path, file.reason());
        return false;
    }
    return true;
}

} // namespace ferrowick
