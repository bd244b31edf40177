/*
 * Splits bytes into SysEx messages, F0 to F7, and reads and writes files of them. Reading a file
 * and checking a written one both feed SysexSplitter piece by piece: it carries an unfinished
 * message from one add() to the next, and finish() must follow the last to catch a message cut
 * short. Writing goes in a fixed order: check the events, write, close, read back and compare, and
 * only then commit. Failures return false with the reason in `error`, and a failed read leaves the
 * event list empty.
 */
#include "smf/SysexFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "files/ReplacingFile.h"
#include "files/FileNames.h"
#include "files/InputFileCheck.h"
#include "smf/ZKifstream.h"
#include "smf/ZKofstream.h"

namespace smf {

using files::fileNameOf;

namespace {

constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;

// "1234 (0x4D2)": decimal for people, hexadecimal for hex editors.
std::string offsetText(std::uint64_t offset)
{
    // Room for the largest offset: 20 digits, " (0x", 16 hexadecimal digits and ")" make 41
    // characters and the terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%llu (0x%llX)", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(offset));
    return text;
}

std::string byteText(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string systemError(int error)
{
    // A failure without an error number would read as success, so it is reported as an
    // input/output error.
    return std::strerror(error != 0 ? error : EIO);
}

// Reads the file just written back through `descriptor`, as readSysexFile
// reads, and compares its messages with `events` as they arrive, so that no
// second copy of the dump is held; empty when they are the same.
std::string readBackDifference(int descriptor, const EventList& events, const std::string& name)
{
    ZKifstream in(descriptor);
    if (!in.is_open())
        return in.refusal();
    EventList arrived;
    SysexSplitter splitter(name, arrived);
    std::vector<std::uint8_t> piece(64 * 1024);
    std::size_t compared = 0;
    std::string error;
    for (;;) {
        in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        const auto count = static_cast<std::size_t>(in.gcount());
        // A file that ends too early is caught below, by finish() or by the count of messages.
        if (count == 0)
            break;
        if (!splitter.add(std::span(piece.data(), count), error))
            return error;
        // The last message may still be growing and waits for the next piece: of 3 arrived with
        // the third unfinished, 2 are compared and erased.
        const std::size_t whole = arrived.size() - (splitter.inMessage() ? 1 : 0);
        for (std::size_t i = 0; i < whole; ++i, ++compared) {
            // The bound comes first: a surplus message counts as a difference and must not index
            // past `events`.
            if (compared >= events.size() || static_cast<const buffer&>(arrived[i]) != events[compared])
                return "message " + std::to_string(compared) + " reads back differently";
        }
        arrived.erase(arrived.begin(), arrived.begin() + static_cast<std::ptrdiff_t>(whole));
    }
    if (!splitter.finish(error))
        return error;
    // Surplus messages were refused in the loop, so a different count here means that some are
    // missing.
    if (compared != events.size())
        return "only " + std::to_string(compared) + " of " + std::to_string(events.size()) + " messages read back";
    return {};
}

} // namespace

bool isSysexPath(const std::string& path)
{
    return files::lowerCaseExtension(path) == kSysexExtension;
}

bool isSysexMessage(const buffer& event)
{
    // The size is tested first, since front() and back() need a byte. F0 F7 with nothing between
    // passes; bytes from 0x80 up are status bytes and may not stand inside.
    return event.size() >= 2 && event.front() == kSysexStart && event.back() == kSysexEnd &&
           std::all_of(event.begin() + 1, event.end() - 1, [](std::uint8_t byte) { return byte < 0x80; });
}

SysexSplitter::SysexSplitter(const std::string& name, EventList& events) : m_name(name), m_events(events)
{
    // The list is the caller's: it loses what it held and must outlive the splitter.
    m_events.clear();
}

bool SysexSplitter::refuse(std::string text, std::string& error)
{
    error = std::move(text);
    // Messages completed before the error go too. A splitter that has refused must not be fed
    // again: m_inMessage may still be set with the list empty, and add() would call back() on it.
    m_events.clear();
    return false;
}

bool SysexSplitter::add(std::span<const std::uint8_t> bytes, std::string& error)
{
    auto next = bytes.begin();
    while (next != bytes.end()) {
        // The offset in the whole input: m_offset counts the bytes of earlier calls, so index 10
        // of a second piece after one of 65,536 bytes is 65,546.
        const std::uint64_t offset = m_offset + static_cast<std::uint64_t>(next - bytes.begin());
        if (!m_inMessage) {
            if (*next != kSysexStart)
                return refuse("\"" + m_name + "\" is not a SysEx file: byte " + byteText(*next) + " at offset " +
                                  offsetText(offset) + " is outside a SysEx message (F0 ... F7).",
                              error);
            // Starts empty, without its F0; the search below sees that and steps over the F0,
            // which would otherwise be found as a status byte.
            m_events.emplace_back();
            m_messageStart = offset;
            m_inMessage = true;
        }
        // The message's bytes up to its next status byte, F0 included at its start.
        const auto status = std::find_if(next + (m_events.back().empty() ? 1 : 0), bytes.end(),
                                         [](std::uint8_t byte) { return byte >= 0x80; });
        // No status byte in the rest of the piece: all of it belongs to the message, which stays
        // open for the next call.
        if (status == bytes.end()) {
            m_events.back().insert(m_events.back().end(), next, status);
            break;
        }
        // Only F7 may end a message; a second F0 or a real-time byte such as F8 breaks it.
        if (*status != kSysexEnd)
            return refuse("\"" + m_name + "\" is not a SysEx file: the message at offset " +
                              offsetText(m_messageStart) + " is broken by byte " + byteText(*status) + " at offset " +
                              offsetText(m_offset + static_cast<std::uint64_t>(status - bytes.begin())) +
                              " before its F7.",
                          error);
        // Takes in the F7: from F0 01 02 F7 F0 four bytes are stored, and the next round starts at
        // the second F0.
        m_events.back().insert(m_events.back().end(), next, status + 1);
        m_inMessage = false;
        next = status + 1;
    }
    m_offset += bytes.size();
    return true;
}

bool SysexSplitter::finish(std::string& error)
{
    if (m_inMessage)
        return refuse("\"" + m_name + "\" ends inside a SysEx message: the message at offset " +
                          offsetText(m_messageStart) + " has no F7.",
                      error);
    // Input without any bytes passes as well and gives an empty list.
    return true;
}

bool splitSysexMessages(std::span<const std::uint8_t> bytes, const std::string& name, EventList& events,
                        std::string& error)
{
    SysexSplitter splitter(name, events);
    return splitter.add(bytes, error) && splitter.finish(error);
}

bool readSysexFile(const std::string& path, const files::SizeLimit& limit, EventList& events, std::string& error)
{
    return readSysexFile(files::InputFile(path, limit), events, error);
}

bool readSysexFile(const files::InputFile& input, EventList& events, std::string& error)
{
    // Cleared before opening, so that a file that cannot be opened leaves no old messages.
    events.clear();
    const std::string& name = input.name();
    const files::SizeLimit& limit = input.limit();
    ZKifstream file(input);
    if (!file.is_open()) {
        error = file.refusal();
        return false;
    }
    // Piece by piece, so that a file that is no SysEx is refused at its first bad byte.
    SysexSplitter splitter(name, events);
    std::vector<std::uint8_t> piece(64 * 1024);
    std::uint64_t total = 0;
    // The stream is tested only between rounds, so the bytes of a last, short piece are still
    // counted and split.
    while (file) {
        file.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        const auto arrived = static_cast<std::size_t>(file.gcount());
        total += arrived;
        if (total > limit.bytes) { // it grew while being read
            error = files::tooLargeRefusal(name, limit);
            events.clear();
            return false;
        }
        if (!splitter.add(std::span(piece.data(), arrived), error))
            return false;
    }
    // Asked before finish(), which would otherwise blame a failed read on a message without its
    // F7.
    if (file.readError() != 0) {
        error = "Cannot read \"" + name + "\": " + systemError(file.readError()) + ".";
        events.clear();
        return false;
    }
    return splitter.finish(error);
}

bool writeSysexFile(const std::string& path, const EventList& events, std::string& error)
{
    files::ReplacingFile file(path);
    return writeSysexFile(file, events, error);
}

bool writeSysexFile(files::ReplacingFile& file, const EventList& events, std::string& error)
{
    // All events are checked before the first byte is written, so an unfit one leaves the file
    // untouched.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!isSysexMessage(events[i])) {
            error = file.failureText("event " + std::to_string(i) +
                                     " is not a SysEx message (F0 ... F7), and a .syx file holds nothing else");
            return false;
        }
    }
    if (!file.isOpen()) {
        error = file.failureText(file.reason());
        return false;
    }
    {
        // The block ends the stream's life before the file is read back.
        ZKofstream out(file.descriptor(), file.writes());
        for (const midi::event& event : events) {
            if (!out.write(reinterpret_cast<const char*>(event.data()), static_cast<std::streamsize>(event.size())))
                break;
        }
        // Closed before the test, since buffered bytes may fail only now; the test then covers
        // this and a write that ended the loop.
        out.close();
        if (!out) {
            error = file.failureText(files::writeFailureReason(out.error()));
            return false;
        }
    }
    // Read through the same descriptor before the commit, so that a difference leaves the target
    // as it was.
    if (const std::string difference = readBackDifference(file.descriptor(), events, file.targetName());
        !difference.empty()) {
        error = file.failureText(difference + "; nothing was replaced");
        return false;
    }
    if (!file.commit()) {
        error = file.failureText(file.reason());
        return false;
    }
    return true;
}

} // namespace smf
