// The extra room of a larger dialog goes to its grower and the frames
// around it; Ferrowick's template is the example.

#include <gtest/gtest.h>

#include "layout/stretch_rule.h"

namespace {

using layout::Box;

constexpr Box kEventsList{72, 84, 180, 56};

TEST(StretchRule, TheListAndItsSurroundingsTakeTheRoom)
{
    struct Case {
        const char* what;
        Box control;
        Box expected;
    };
    // 30 units wider, 20 higher.
    const Case cases[] = {
        {"the list grows both ways", kEventsList, {72, 84, 210, 76}},
        {"the frame around it grows both ways", {6, 12, 312, 132}, {6, 12, 342, 152}},
        {"a field above it stays", {72, 24, 180, 12}, {72, 24, 180, 12}},
        {"a label left of it stays", {18, 84, 48, 8}, {18, 84, 48, 8}},
        {"a button right of it moves right", {258, 84, 48, 12}, {288, 84, 48, 12}},
        {"a line across it widens", {18, 78, 288, 1}, {18, 78, 318, 1}},
        {"the frame below moves down and widens", {6, 144, 312, 72}, {6, 164, 342, 72}},
        {"a choice below, ending at its right edge, moves down", {144, 156, 108, 12}, {144, 176, 108, 12}},
        {"a button below and right moves both ways", {258, 198, 48, 12}, {288, 218, 48, 12}},
        {"the bar below, reaching across, moves down and widens", {162, 220, 156, 8}, {162, 240, 186, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout::stretched(c.control, kEventsList, 30, 20), c.expected) << c.what;
}

TEST(StretchRule, AtTheTemplateSizeNothingMoves)
{
    for (const Box box : {kEventsList, Box{6, 12, 312, 132}, Box{258, 198, 48, 12}})
        EXPECT_EQ(layout::stretched(box, kEventsList, 0, 0), box);
}

// A dialog's size against its template's: only the room beyond it counts,
// each way by itself; a dialog held smaller keeps the template's places.
TEST(StretchRule, OnlyTheRoomBeyondTheTemplateCounts)
{
    constexpr layout::Size kTemplate{483, 380};
    constexpr Box kButtonBelowRight{258, 198, 48, 12};
    struct Case {
        const char* what;
        layout::Size size;
        Box expected;
    };
    const Case cases[] = {
        {"the template size", kTemplate, kButtonBelowRight},  {"smaller both ways", {200, 150}, kButtonBelowRight},
        {"wider, less high", {513, 300}, {288, 198, 48, 12}}, {"narrower, higher", {400, 400}, {258, 218, 48, 12}},
        {"larger both ways", {513, 400}, {288, 218, 48, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout::stretchedTo(kButtonBelowRight, kEventsList, kTemplate, c.size), c.expected) << c.what;
}

} // namespace
