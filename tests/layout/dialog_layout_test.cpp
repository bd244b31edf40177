// The dialogs' layouts, which both windowed shells build from: every row
// inside its dialog, no identifier twice, every label's control there, and
// every control the views address present.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ferrowick/DumpView.h"
#include "ferrowick/dialog_layout.h"
#include "loopwarden/TesterView.h"
#include "loopwarden/dialog_layout.h"

namespace {

struct Case {
    const layout::DialogLayout& dialog;
    std::vector<int> addressed; // the identifiers the program's code looks for
};

TEST(DialogLayout, RowsFitTheirDialogAndTheIdentifiersAreThere)
{
    using namespace ferrowick;
    const Case cases[] = {
        {ferrowick::mainDialogLayout(),
         {kTrackNameField, kDumpTypeField, kInstrumentField, kClearButton, kReceiveButton, kTransmitButton, kOpenButton,
          kSaveAsButton, kInputPortChoice, kOutputPortChoice, kChannelChoice, kProgressBar, ferrowick::kVersionText,
          ferrowick::kStatusText, kEventsList}},
        {ferrowick::aboutBoxLayout(), {1, ferrowick::kVersionText}},
        {loopwarden::mainDialogLayout(),
         {loopwarden::kOutputPortList, loopwarden::kInputPortList, loopwarden::kStartTestButton,
          loopwarden::kProgressBar, loopwarden::kRandomPatternBox, loopwarden::kVersionText, loopwarden::kStatusText,
          loopwarden::kManualText}},
        {loopwarden::aboutBoxLayout(), {1, loopwarden::kVersionText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog.caption);
        std::set<int> ids;
        for (const layout::ControlRow& row : c.dialog.controls) {
            // A drop-down's height is that of its opened list, which may reach beyond.
            const int height = row.kind == layout::ControlKind::Choice ? 12 : row.height;
            EXPECT_GE(row.x, 0) << row.id << " " << row.text;
            EXPECT_GE(row.y, 0) << row.id << " " << row.text;
            EXPECT_LE(row.x + row.width, c.dialog.width) << row.id << " " << row.text;
            EXPECT_LE(row.y + height, c.dialog.height) << row.id << " " << row.text;
            if (row.id != 0) {
                EXPECT_TRUE(ids.insert(row.id).second) << "identifier " << row.id << " twice";
            }
        }
        for (const layout::ControlRow& row : c.dialog.controls) {
            if (row.beside != 0) {
                EXPECT_TRUE(ids.count(row.beside)) << row.text << " names control " << row.beside;
            }
        }
        for (int id : c.addressed)
            EXPECT_TRUE(ids.count(id)) << "no control " << id;
        if (c.dialog.grower != 0) {
            EXPECT_TRUE(ids.count(c.dialog.grower)) << "no grower " << c.dialog.grower;
        }
    }
}

// Both shells grow Ferrowick's window by its events list, and keep the
// others at their template size: Loopwarden has no list to give room to.
TEST(DialogLayout, OnlyFerrowicksMainDialogGrowsByItsEventsList)
{
    EXPECT_EQ(ferrowick::mainDialogLayout().grower, ferrowick::kEventsList);
    for (const layout::DialogLayout* fixed :
         {&ferrowick::aboutBoxLayout(), &loopwarden::mainDialogLayout(), &loopwarden::aboutBoxLayout()})
        EXPECT_EQ(fixed->grower, 0) << fixed->caption;
}

} // namespace
