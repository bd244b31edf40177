/*
 * Groups decimal digits in threes, inserting commas from right to left.
 */
#include "midi/number_text.h"

#include <cstddef>

namespace midi {

std::string groupedNumber(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    // Signed, because "12" starts at -1, which must end the loop.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

} // namespace midi
