/*
 * Describes two dialogs as constant tables, one row per control with its kind, id, style bits,
 * text, position and size, and hands out each table wrapped with its caption, font and overall
 * size. Rows with id 0 are fixed texts, lines, frames and the picture. The labels Input, Channel
 * and Output end with the id of the choice beside them, so the two must change together. Row order
 * does not follow the position on screen.
 */
#include "ferrowick/dialog_layout.h"

#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpView.h"

namespace ferrowick {

using layout::ControlKind;
using layout::ControlRow;
using namespace layout; // the style bits

namespace {

// clang-format off
const ControlRow kMainDialogRows[] = {
    {ControlKind::Edit, kTrackNameField, kTabStop, "", 72, 24, 180, 12},
    {ControlKind::Label, 0, kMiddle, "Trackname", 18, 26, 48, 8},
    {ControlKind::Edit, kDumpTypeField, kReadOnly, "", 72, 60, 180, 12},
    {ControlKind::Edit, kInstrumentField, kTabStop, "", 72, 42, 180, 12},
    {ControlKind::Label, 0, kMiddle, "Instrument", 18, 44, 48, 8},
    {ControlKind::Label, 0, kMiddle, "Dump Type", 18, 62, 48, 8},
    {ControlKind::Line, 0, kNoStyle, "", 18, 78, 288, 1},
    {ControlKind::Button, kClearButton, kTabStop, "Clear", 258, 84, 48, 12},
    {ControlKind::Button, kReceiveButton, kTabStop, "Receive", 258, 156, 48, 12},
    {ControlKind::Button, kTransmitButton, kTabStop, "Transmit", 258, 198, 48, 12},
    {ControlKind::Button, kOpenButton, kTabStop, "Open...", 18, 156, 48, 12},
    {ControlKind::Button, kSaveAsButton, kTabStop, "Save As...", 18, 198, 48, 12},
    {ControlKind::Line, 0, kNoStyle, "", 18, 174, 288, 1},
    {ControlKind::Choice, kInputPortChoice, kTabStop | kButtonHigh, "", 144, 156, 108, 96},
    {ControlKind::Label, kVersionText, kAlignRight | kMiddle, "Versions String", 6, 6, 312, 8},
    {ControlKind::Choice, kOutputPortChoice, kTabStop | kButtonHigh, "", 144, 198, 108, 96},
    {ControlKind::Choice, kChannelChoice, kTabStop | kButtonHigh, "", 144, 180, 42, 114},
    {ControlKind::Label, 0, kMiddle, "Events", 18, 84, 48, 8},
    {ControlKind::Frame, 0, kNoStyle, "", 6, 144, 312, 72},
    {ControlKind::Label, 0, kMiddle, "Input", 108, 158, 30, 8, kInputPortChoice},
    {ControlKind::Label, 0, kMiddle, "Channel", 108, 182, 30, 8, kChannelChoice},
    {ControlKind::Label, 0, kMiddle, "Output", 108, 200, 30, 8, kOutputPortChoice},
    {ControlKind::ProgressBar, kProgressBar, kSmooth, "", 162, 220, 156, 8},
    {ControlKind::Label, kStatusText, kAlignRight | kMiddle, "Status Messages", 6, 220, 150, 8},
    {ControlKind::Frame, 0, kNoStyle, "", 6, 12, 312, 132},
    {ControlKind::ListView, kEventsList, kNoStyle, "", 72, 84, 180, 56},
};

const ControlRow kAboutBoxRows[] = {
    {ControlKind::Picture, 0, kSunken, "", 58, 7, 43, 39},
    {ControlKind::Label, 0, kAlignCentre | kMiddle, "Ferrowick", 7, 54, 146, 8},
    {ControlKind::Label, 0, kAlignCentre | kMiddle,
     "Copyright \u00a9 the Ferrowick developers\nA dump utility for Brelkin instruments", 7, 78, 146, 18},
    {ControlKind::Button, 1, kDefault | kHidden, "OK", 7, 7, 50, 16},
    {ControlKind::Label, kVersionText, kAlignCentre | kMiddle, "versions string", 7, 66, 146, 8},
};
// clang-format on

const layout::DialogLayout kMainDialog{kApplicationCaption, "Tahoma", 8, 322, 234, kMainDialogRows, kEventsList};
// The size leaves a margin of 7 round the rows: the labels end at 7 + 146 = 153 of 160 across, and
// the lowest at 78 + 18 = 96 of 103 down.
const layout::DialogLayout kAboutBox{"About Ferrowick", "MS Shell Dlg", 8, 160, 103, kAboutBoxRows};

} // namespace

// The reference is to a constant that lasts until the program ends, so a caller may keep it and
// has nothing to release.
const layout::DialogLayout& mainDialogLayout()
{
    return kMainDialog;
}

const layout::DialogLayout& aboutBoxLayout()
{
    return kAboutBox;
}

} // namespace ferrowick
