#pragma once

// The layouts of Loopwarden's two dialogs and their texts, which both
// windowed shells build from.

#include "layout/DialogLayout.h"

namespace loopwarden {

// The main dialog (resource 102).
const layout::DialogLayout& mainDialogLayout();
// The about box (resource 100).
const layout::DialogLayout& aboutBoxLayout();

inline constexpr const char* kVersionString = "Version 1.2";
inline constexpr const char* kAboutMenuItem = "&About Loopwarden...";
inline constexpr const char* kManual =
    "* Please directly connect the MIDI Out and the MIDI In of your MIDI interface with a cable.\n\n"
    "* Select MIDI output and MIDI input port and then press \"Start Test\".\n\n"
    "* Optionally you can generate a random pattern for the test.";

} // namespace loopwarden
