/*
 * Finds the first place where two event lists differ and puts it into words. firstDifference gives
 * the position, and describeDifference looks the bytes up again in the same two lists.
 */
#include "ferrowick/DumpComparison.h"

#include <algorithm>
#include <cstdio>

#include "ferrowick/count_texts.h"

namespace ferrowick {

namespace {

std::string hexByte(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

} // namespace

std::optional<DumpDifference> firstDifference(const EventList& first, const EventList& second)
{
    const std::size_t common = std::min(first.size(), second.size());
    for (std::size_t m = 0; m < common; ++m) {
        const midi::event& a = first[m];
        const midi::event& b = second[m];
        const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        // If one message is the start of the other, one iterator is at its end and the other is
        // not: 10 bytes against 12 give byte 10, the shorter length.
        if (inA != a.end() || inB != b.end())
            return DumpDifference{m, static_cast<std::size_t>(inA - a.begin())};
    }
    // All shared messages are equal here, so the first extra one has index `common`: lists of 4
    // and 6 differ at message 4.
    if (first.size() != second.size())
        return DumpDifference{common, std::nullopt};
    return std::nullopt;
}

// The position must come from firstDifference for these lists in this order, because the indexes
// are used unchecked.
std::string describeDifference(const DumpDifference& difference, const EventList& first, const EventList& second,
                               const std::string& firstName, const std::string& secondName)
{
    const std::string message = "message " + std::to_string(difference.message);
    if (!difference.byte) {
        const bool inFirst = difference.message < first.size();
        return message + " is in " + (inFirst ? firstName : secondName) + " only (" + firstName + " holds " +
               messageCountText(first.size()) + ", " + secondName + " " + messageCountText(second.size()) + ")";
    }
    const midi::event& a = first[difference.message];
    const midi::event& b = second[difference.message];
    const std::size_t byte = *difference.byte;
    const std::string where = message + ", byte " + std::to_string(byte) + ": ";
    // Otherwise `byte` equals the length of the shorter message, which is how the next statement
    // tells which one ended.
    if (byte < a.size() && byte < b.size())
        return where + hexByte(a[byte]) + " in " + firstName + ", " + hexByte(b[byte]) + " in " + secondName;
    return where + "the message ends there in " + (byte == a.size() ? firstName : secondName) + " (" +
           byteCountText(a.size()) + " in " + firstName + ", " + byteCountText(b.size()) + " in " + secondName + ")";
}

std::string messagesAndBytes(const EventList& events)
{
    std::size_t bytes = 0;
    for (const midi::event& event : events)
        bytes += event.size();
    return messageCountText(events.size()) + ", " + byteCountText(bytes);
}

} // namespace ferrowick
