#pragma once

// A dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items) built in
// memory from a dialog's layout, for DialogBoxIndirectParamW. The layout's
// units are the dialog manager's own, so they go in as they stand.

#include <windows.h>

#include <vector>

#include "layout/DialogLayout.h"

// The identifier a layout's picture gets (the layout gives it none), so that
// the dialog can put its bitmap in.
inline constexpr int kPictureId = 0x7FF0;

enum class DialogRole {
    Main,  // a program's main window: in the task bar, closed through its close box
    About, // an about box over the main window
    Child, // any other modal box over the main window
};

// DWORD-aligned as the dialog manager wants it.
class DialogTemplate {
public:
    DialogTemplate(const layout::DialogLayout& layout, DialogRole role);
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void word(WORD value) { m_words.push_back(value); }
    void dword(DWORD value);
    void text(const wchar_t* value);
    void alignToDword();

    std::vector<WORD> m_words;
};

// The window class and styles that a row's control gets.
struct ControlClass {
    const wchar_t* className = nullptr; // a registered class name, or
    WORD atom = 0;                      // a predefined class's ordinal
    DWORD style = 0;
};
ControlClass controlClass(const layout::ControlRow& row);
