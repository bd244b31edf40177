#pragma once

// Where a control goes when its dialog is larger than its template: one
// control, the grower, takes all the extra room. What lies right of it or
// below it moves with its right or bottom edge; what reaches across those
// edges (the frames around it, lines, right-aligned texts) grows with it;
// the rest stays where the template puts it.

#include <algorithm>

#include "layout/DialogLayout.h"

namespace layout {

struct Box {
    int x, y, width, height;
    bool operator==(const Box&) const = default;
};

struct Size {
    int width, height;
    bool operator==(const Size&) const = default;
};

// A row's rectangle, in the template's units.
constexpr Box boxOf(const ControlRow& row)
{
    return {row.x, row.y, row.width, row.height};
}

// The row of control `id` in `layout`, or null.
constexpr const ControlRow* findRow(const DialogLayout& layout, int id)
{
    for (const ControlRow& row : layout.controls)
        if (row.id == id)
            return &row;
    return nullptr;
}

// `control` and `grower` as the template places them; `extraWidth` and
// `extraHeight` the room beyond the template's size (never below 0).
constexpr Box stretched(Box control, Box grower, int extraWidth, int extraHeight)
{
    if (control == grower)
        return {control.x, control.y, control.width + extraWidth, control.height + extraHeight};
    const int growerRight = grower.x + grower.width;
    const int growerBottom = grower.y + grower.height;
    if (control.x >= growerRight)
        control.x += extraWidth;
    else if (control.x + control.width > growerRight)
        control.width += extraWidth;
    if (control.y >= growerBottom)
        control.y += extraHeight;
    else if (control.y + control.height > growerBottom)
        control.height += extraHeight;
    return control;
}

// The same for a dialog whose client area is `size`, its template's being
// `templateSize`: a dialog held smaller than its template (a minimized one,
// one on a small screen) keeps the template's places.
constexpr Box stretchedTo(Box control, Box grower, Size templateSize, Size size)
{
    return stretched(control, grower, std::max(0, size.width - templateSize.width),
                     std::max(0, size.height - templateSize.height));
}

} // namespace layout
