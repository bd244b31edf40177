#pragma once

// A dialog's layout as data: its controls in template order, with positions
// and sizes in dialog units, as the classic dialog manager takes them. Both
// windowed shells build their dialogs from these rows: the Qt one through
// qt/DialogBuilder, the Win32 one as an in-memory dialog template.

#include <span>

namespace layout {

enum class ControlKind {
    Edit,        // single-line edit with a border
    Label,       // static text
    Line,        // etched horizontal line
    Button,      // push button
    CheckBox,    // automatic check box
    Choice,      // drop-down list; the height is that of its opened list
    Frame,       // group box without a title
    ProgressBar, // with a border
    ListView,    // report view, single selection, header not clickable, border
    Picture,     // a bitmap, centred in the rectangle
};

// Style bits of a row. The tab order is the template order of the rows that
// carry kTabStop.
enum Style : unsigned {
    kNoStyle = 0,
    kTabStop = 1u << 0,
    kReadOnly = 1u << 1,    // edit
    kAlignRight = 1u << 2,  // label
    kAlignCentre = 1u << 3, // label
    kMiddle = 1u << 4,      // label: text centred vertically in its rectangle
    kWordWrap = 1u << 5,    // label: long lines wrap at the right edge
    kHidden = 1u << 6,
    kDefault = 1u << 7,   // the default push button
    kSunken = 1u << 8,    // picture: a thin sunken edge
    kScrolls = 1u << 9,   // choice: its opened list scrolls horizontally
    kTextLeft = 1u << 10, // check box: text on the left, box on the right
    kSmooth = 1u << 11,   // progress bar
    // Choice: closed, as high as a push button (12 units), level with the
    // buttons beside it; otherwise the toolkit's own height for the font.
    kButtonHigh = 1u << 12,
    kMultiLine = 1u << 13, // edit: several lines, with scroll bars
};

// One control. Id 0 is a control nobody addresses (a label, a frame).
struct ControlRow {
    ControlKind kind;
    int id;
    unsigned style;
    const char* text; // UTF-8
    int x, y, width, height;
    int beside = 0; // a label: the id of the control it names, whose line it shares
};

// Added to a main dialog's caption on the simulated backend, so that nobody
// takes its ports for real ones.
inline constexpr const char* kSimulatedCaptionSuffix = " - simulated MIDI, no hardware";

struct DialogLayout {
    const char* caption; // UTF-8
    const char* fontName;
    int pointSize;
    int width, height;
    std::span<const ControlRow> controls;
    // The control that takes a larger window's extra room (layout::stretched),
    // the template size being the smallest; 0: the dialog keeps that size.
    int grower = 0;
};

} // namespace layout
