/*
 * Works out a port list's entries and whether a shown list must change, on plain strings with no
 * widget involved.
 */
#include "ports/port_list_refresh.h"

#include <algorithm>

std::vector<std::string> portListNames(std::uint16_t count, const char* (*portName)(std::uint16_t),
                                       const char* noneText)
{
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < count; ++i)
        names.emplace_back(portName(i));
    if (count == 0)
        names.emplace_back(noneText);
    return names;
}

std::optional<int> refreshedChoice(const std::vector<std::string>& shown, const std::string& chosen,
                                   const std::vector<std::string>& names)
{
    if (names == shown)
        return std::nullopt;
    const auto found = std::find(names.begin(), names.end(), chosen);
    // When the chosen name occurs more than once, as with two equal devices, the first of them is
    // selected.
    return found == names.end() ? 0 : static_cast<int>(found - names.begin());
}
