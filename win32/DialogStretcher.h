#pragma once

// Lets a dialog whose layout names a grower grow: the template size, mapped
// to pixels, stays its default and its smallest, and each new size places
// every control by layout::stretched from its place at the template size.

#include <windows.h>

#include <utility>
#include <vector>

#include "layout/DialogLayout.h"
#include "layout/stretch_rule.h"

class DialogStretcher {
public:
    // At WM_INITDIALOG, while the controls are still in template order and
    // at their template rectangles: records those places, in pixels. False
    // when the dialog's controls are not the layout's rows; the dialog then
    // loses its sizing border.
    bool record(HWND dialog, const layout::DialogLayout& layout);
    // WM_GETMINMAXINFO and WM_SIZE; other messages, and any before record,
    // are left alone.
    void handle(UINT message, WPARAM wParam, LPARAM lParam) const;

private:
    bool recordPlaces(HWND dialog, const layout::DialogLayout& layout);
    void place(layout::Size clientSize) const;

    HWND m_dialog = nullptr;
    layout::Size m_templateSize{0, 0}; // the client area, in pixels
    layout::Size m_smallestWindow{0, 0};
    layout::Box m_grower{0, 0, 0, 0};
    std::vector<std::pair<HWND, layout::Box>> m_places;
};
