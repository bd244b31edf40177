/*
 * Checks how a port list is refreshed: which entry is chosen once the names change, and which
 * names are listed. A choice is an index into the new names, or nullopt when the list can stay as
 * it is.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ports/port_list_refresh.h"

namespace {

using Names = std::vector<std::string>;

// The first two values are the state before the refresh, then come the new names and the expected
// index. With B chosen, going from A, B to New, A, B gives 2.
struct RefreshCase {
    const char* what;
    Names shown;
    std::string chosen;
    Names names;
    std::optional<int> choice;
};

// clang-format off
const RefreshCase kRefreshCases[] = {
    {"the same names: the list stays",       {"A", "B"}, "B", {"A", "B"},      std::nullopt},
    {"a port plugged in before the chosen",  {"A", "B"}, "B", {"New", "A", "B"}, 2},
    {"the chosen port went: the first",      {"A", "B"}, "B", {"A"},            0},
    {"every port went: the none entry",      {"A"},      "A", {"no ports"},     0},
    {"a port after none",                    {"no ports"}, "no ports", {"A"},   0},
    {"the same names in another order",      {"A", "B"}, "A", {"B", "A"},      1},
};
// clang-format on

TEST(PortListRefresh, KeepsTheChosenPortByName)
{
    for (const RefreshCase& c : kRefreshCases)
        EXPECT_EQ(refreshedChoice(c.shown, c.chosen, c.names), c.choice) << c.what;
}

const char* twoNames(std::uint16_t index)
{
    return index == 0 ? "First" : "Second";
}

TEST(PortListRefresh, NamesOrTheNoneEntry)
{
    EXPECT_EQ(portListNames(2, twoNames, "none"), (Names{"First", "Second"}));
    // With no ports the none entry stands alone, so the list is not empty.
    EXPECT_EQ(portListNames(0, twoNames, "none"), (Names{"none"}));
}

} // namespace
