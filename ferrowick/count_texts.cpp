/*
 * Joins a grouped number and its noun: the singular for exactly 1, the plural for everything else,
 * so 0 gives "0 messages".
 */
#include "ferrowick/count_texts.h"

#include "ports/port_texts.h"

namespace ferrowick {

namespace {
std::string countText(std::uint64_t count, const char* one, const char* many)
{
    return groupedNumber(count) + " " + (count == 1 ? one : many);
}
} // namespace

std::string messageCountText(std::uint64_t count)
{
    return countText(count, "message", "messages");
}

std::string byteCountText(std::uint64_t count)
{
    return countText(count, "byte", "bytes");
}

} // namespace ferrowick
