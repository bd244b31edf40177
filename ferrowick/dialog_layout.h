#pragma once

// The layouts of Ferrowick's two dialogs, which both windowed shells build
// from.

#include "layout/DialogLayout.h"

namespace ferrowick {

// The main dialog (resource 102).
const layout::DialogLayout& mainDialogLayout();
// The about box (resource 100).
const layout::DialogLayout& aboutBoxLayout();

// Widths in pixels of the events list's columns "No.", "Header" and "Length".
inline constexpr int kEventsColumnWidths[] = {35, 140, 70};
inline constexpr const char* kEventsColumnTitles[] = {"No.", "Header", "Length"};

} // namespace ferrowick
