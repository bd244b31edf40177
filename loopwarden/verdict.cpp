/*
 * Turns the measurements of one loopback test into the caption, advice and detail text shown to
 * the user. The detail is put together from three parts: what the ports reported, what the
 * comparison of the bytes found, and a summary of counts and speed. A test passes only when the
 * first event equals the message and the ports reported nothing. Nothing is stored between calls;
 * every text is built from the arguments alone.
 */
#include "loopwarden/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace loopwarden {

namespace {

Verdict passed(std::string detail)
{
    return {true, "No Problems with Brelkin SysEx Dumps",
            "Now you can use the tested MIDI interface for updating Brelkin devices.", std::move(detail)};
}

Verdict failed(std::string detail)
{
    return {false, "Problems with Brelkin SysEx Dumps",
            "Please you don't use the tested MIDI interface for updating Brelkin devices!", std::move(detail)};
}

std::string hexByte(std::uint8_t value)
{
    // Room to spare: a byte gives four characters and the closing zero, as in "0xF7".
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string bytes(std::uint64_t count)
{
    return groupedNumber(count) + (count == 1 ? " byte" : " bytes");
}

// "First difference at byte 12: expected 0x01, received 0x03." or, when one
// is the start of the other, what the shorter one lacks.
std::string firstDifference(const buffer& expected, const buffer& received)
{
    // Both ends are given, so the search stops at the end of the shorter buffer and never reads
    // past it.
    const auto [at, _] = std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
    const auto offset = static_cast<std::size_t>(at - expected.begin());
    if (offset < expected.size() && offset < received.size())
        return "First difference at byte " + groupedNumber(offset) + ": expected " + hexByte(expected[offset]) +
               ", received " + hexByte(received[offset]) + ".";
    // Here everything received matched. Expected F0 31 00 F7 and received F0 31 give offset 2, so
    // the text says that the message ends at byte 2 where 0x00 was expected.
    if (offset < expected.size())
        return "The bytes received match the start of the message; it ends at byte " + groupedNumber(offset) +
               " where " + hexByte(expected[offset]) + " was expected.";
    // Equal buffers would land here too and read "0 bytes more"; finding() therefore calls this
    // only after it has ruled out equality.
    return "The whole message came back, followed by " + bytes(received.size() - offset) + " more.";
}

std::string summary(const buffer& message, const Recording& recording)
{
    // A send that failed has said how far it got.
    std::string text = recording.sendFailure.empty()
                           ? "Sent " + bytes(message.size()) + ", received " + bytes(recording.bytesReceived) + "."
                           : "Received " + bytes(recording.bytesReceived) + ".";
    // A time of zero would be a division by zero, and a missing one has no value to read; in both
    // cases the line is left out. For example, 131,078 bytes in 42 seconds give 3120.9, shown as
    // 3,121 bytes per second.
    if (recording.roundTripSeconds && *recording.roundTripSeconds > 0 && recording.bytesReceived > 0) {
        const auto rate = std::llround(static_cast<double>(recording.bytesReceived) / *recording.roundTripSeconds);
        text += "\nRound-trip throughput: " + groupedNumber(static_cast<std::uint64_t>(rate)) + " bytes per second.";
    }
    return text;
}

// What the comparison found, for the detail text.
std::string finding(const buffer& message, const Recording& recording)
{
    // Without any event the cases go from the most specific to the least. Bytes without a start
    // are also counted as discarded, so they must be asked about first, or the second text would
    // hide the first.
    if (recording.events.empty()) {
        const std::uint64_t discarded = recording.discardedBytes;
        const char* const were = discarded == 1 ? " was" : " were";
        if (recording.bytesWithoutStart > 0)
            return "The message came back without its start (F0): " + bytes(discarded) + " arrived and" + were +
                   " discarded.";
        if (discarded > 0)
            return "The message came back incomplete: " + bytes(discarded) + " arrived without a whole F0 ... F7 " +
                   "message and" + were + " discarded.";
        // Bytes were counted, yet none were reported as discarded, so the text names no number.
        if (recording.bytesReceived > 0)
            return "The message came back incomplete: no whole F0 ... F7 message arrived.";
        return "No data came back. Check the cable from MIDI Out to MIDI In and the selected ports.";
    }

    const midi::event& first = recording.events.front();
    // The list is not empty at this point, so the subtraction cannot wrap round.
    const std::size_t others = recording.events.size() - 1;
    const std::string ignored = others == 0 ? ""
                                            : "\n" + groupedNumber(others) +
                                                  (others == 1 ? " further message was" : " further messages were") +
                                                  " received and ignored.";

    // Only the bytes are compared: seen as a plain buffer, the event leaves its m_offset out of
    // the result.
    if (static_cast<const buffer&>(first) == message)
        return "The message came back unchanged." + ignored;
    // The length is checked before the subtraction, which keeps the unsigned difference positive.
    // With 131,077 of 131,078 bytes the text says "1 byte shorter" and then where the two part.
    if (first.size() < message.size())
        return "The message came back " + bytes(message.size() - first.size()) + " shorter (" +
               groupedNumber(first.size()) + " of " + groupedNumber(message.size()) + " bytes).\n" +
               firstDifference(message, first) + ignored;
    if (first.size() > message.size())
        return "The message came back " + bytes(first.size() - message.size()) + " longer (" +
               groupedNumber(first.size()) + " instead of " + groupedNumber(message.size()) + " bytes).\n" +
               firstDifference(message, first) + ignored;
    // Same length but not equal, so firstDifference is sure to find a differing byte.
    return "The message came back changed.\n" + firstDifference(message, first) + ignored;
}

// What the ports themselves reported, first in the detail text.
std::string portReports(const Recording& recording)
{
    std::string text;
    // Each report that has text gets a line of its own. An empty result is what judgeRecording
    // takes to mean that the ports had nothing to report, so no heading or blank line may be added
    // here unconditionally.
    for (const std::string* report : {&recording.sendFailure, &recording.inputFailure})
        if (!report->empty())
            text += *report + "\n";
    if (recording.inputLost)
        text += "The MIDI input port reported that data was lost on the way in.\n";
    return text;
}

} // namespace

Verdict judgeRecording(const buffer& message, const Recording& recording)
{
    // A message that came back whole over a port that then failed, or that
    // lost other data, still passes the comparison but not the test.
    const std::string reports = portReports(recording);
    // The check for an empty list has to come first, since front() on an empty vector is
    // undefined.
    const bool same = !recording.events.empty() && static_cast<const buffer&>(recording.events.front()) == message;
    std::string detail = reports + finding(message, recording) + "\n" + summary(message, recording);
    return same && reports.empty() ? passed(std::move(detail)) : failed(std::move(detail));
}

Verdict portNotOpened(const std::string& direction, const std::string& portName, const std::string& reason)
{
    // Takes the same path as a failed comparison, so that the user sees the same caption and
    // advice, with the port and the reason as detail.
    return failed("The MIDI " + direction + " port \"" + portName + "\" could not be opened. " + reason +
                  "\nNothing was sent.");
}

} // namespace loopwarden
