/*
 * Describes the main dialog and the about box as constant tables, one row for each control, and
 * hands them out by reference to the code that builds the windows. A row gives the kind,
 * identifier, style bits and text, then left, top, width and height in layout units; a label may
 * end with the identifier of the list it belongs to. Rows whose text changes or is set later have
 * an identifier and an empty text, and the dialog classes find their controls by these
 * identifiers.
 */
#include "loopwarden/dialog_layout.h"

#include "loopwarden/TesterView.h"

namespace loopwarden {

using layout::ControlKind;
using layout::ControlRow;
using namespace layout; // the style bits

namespace {

// clang-format off
const ControlRow kMainDialogRows[] = {
    {ControlKind::Label, kVersionText, kAlignRight, "", 7, 7, 366, 12},
    {ControlKind::Frame, 0, kNoStyle, "", 7, 13, 366, 246},
    {ControlKind::Label, 0, kAlignCentre, "Loopwarden Programm", 204, 25, 162, 8},
    {ControlKind::Label, kManualText, kWordWrap, "", 205, 42, 156, 138},
    {ControlKind::Picture, 0, kNoStyle, "", 18, 24, 171, 158},
    {ControlKind::Frame, 0, kNoStyle, "", 19, 186, 342, 66},
    {ControlKind::Label, 0, kAlignRight, "MIDI Output Port", 133, 201, 60, 8, kOutputPortList},
    {ControlKind::Choice, kOutputPortList, kTabStop, "", 199, 199, 156, 108},
    {ControlKind::Label, 0, kAlignRight, "MIDI Input Port", 139, 218, 54, 8, kInputPortList},
    {ControlKind::Choice, kInputPortList, kTabStop | kScrolls, "", 199, 217, 156, 108},
    {ControlKind::CheckBox, kRandomPatternBox, kTabStop | kTextLeft, "Random Pattern", 139, 237, 69, 8},
    {ControlKind::Button, kStartTestButton, kTabStop, "Start Test", 295, 234, 60, 12},
    {ControlKind::Label, kStatusText, kAlignRight, "", 7, 265, 186, 8},
    {ControlKind::ProgressBar, kProgressBar, kSmooth, "", 199, 265, 174, 8},
};

// CAboutDlg looks up the button by its identifier 1, so the two must change together.
const ControlRow kAboutBoxRows[] = {
    {ControlKind::Picture, 0, kNoStyle, "", 58, 7, 44, 41},
    {ControlKind::Label, 0, kAlignCentre, "Loopwarden", 7, 54, 146, 8},
    {ControlKind::Label, kVersionText, kAlignCentre, "", 7, 66, 146, 8},
    {ControlKind::Label, 0, kAlignCentre,
     "Tests a MIDI interface over a cable\nbefore Brelkin instruments are updated.", 7, 78, 146, 18},
    {ControlKind::Button, 1, kDefault | kHidden, "OK", 7, 7, 48, 16},
};
// clang-format on

const layout::DialogLayout kMainDialog{"Loopwarden", "Tahoma", 8, 380, 279, kMainDialogRows};
// The rows keep a margin of 7 units: 7 + 146 + 7 = 160 across, and the notice ends at 78 + 18 =
// 96, which with 7 more gives 103.
const layout::DialogLayout kAboutBox{"About Loopwarden", "Tahoma", 8, 160, 103, kAboutBoxRows};

} // namespace

const layout::DialogLayout& mainDialogLayout()
{
    return kMainDialog;
}

const layout::DialogLayout& aboutBoxLayout()
{
    return kAboutBox;
}

} // namespace loopwarden
