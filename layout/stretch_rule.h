#pragma once

// Where a control goes when its dialog is larger than its template: one
// control, the grower, takes all the extra room. What lies right of it or
// below it moves with its right or bottom edge; what reaches across those
// edges (the frames around it, lines, right-aligned texts) grows with it;
// the rest stays where the template puts it.

namespace layout {

struct Box {
    int x, y, width, height;
    bool operator==(const Box&) const = default;
};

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

} // namespace layout
