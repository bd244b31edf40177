#include "win32/DialogTemplate.h"

#include <commctrl.h>

#include <cstring>

#include "win32/wide_text.h"

using namespace layout;

namespace {

// The predefined classes' ordinals in a template.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

DWORD labelStyle(const ControlRow& row)
{
    DWORD style = SS_LEFT;
    if (row.style & kAlignRight)
        style = SS_RIGHT;
    else if (row.style & kAlignCentre)
        style = SS_CENTER;
    // Centring works on one line only; a text with a line break stays on top.
    if ((row.style & kMiddle) && std::strchr(row.text, '\n') == nullptr)
        style |= SS_CENTERIMAGE;
    // Texts set while the program runs (status lines, names) are shown as
    // they are: an '&' there is no mnemonic.
    if (row.id != 0)
        style |= SS_NOPREFIX;
    return style;
}

} // namespace

ControlClass controlClass(const ControlRow& row)
{
    ControlClass c;
    switch (row.kind) {
    case ControlKind::Edit:
        c.atom = kEditAtom;
        c.style = WS_BORDER | ES_AUTOHSCROLL;
        if (row.style & kMultiLine)
            c.style = WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL;
        if (row.style & kReadOnly)
            c.style |= ES_READONLY;
        break;
    case ControlKind::Label:
        c.atom = kStaticAtom;
        c.style = labelStyle(row);
        break;
    case ControlKind::Line:
        c.atom = kStaticAtom;
        c.style = SS_ETCHEDHORZ;
        break;
    case ControlKind::Button:
        c.atom = kButtonAtom;
        c.style = (row.style & kDefault) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        break;
    case ControlKind::CheckBox:
        c.atom = kButtonAtom;
        c.style = BS_AUTOCHECKBOX;
        if (row.style & kTextLeft)
            c.style |= BS_LEFTTEXT | BS_RIGHT;
        break;
    case ControlKind::Choice:
        c.atom = kComboBoxAtom;
        c.style = CBS_DROPDOWNLIST | WS_VSCROLL;
        if (row.style & kScrolls)
            c.style |= WS_HSCROLL;
        break;
    case ControlKind::Frame:
        c.atom = kButtonAtom;
        c.style = BS_GROUPBOX;
        break;
    case ControlKind::ProgressBar:
        c.className = PROGRESS_CLASSW;
        c.style = WS_BORDER | ((row.style & kSmooth) ? PBS_SMOOTH : 0);
        break;
    case ControlKind::ListView:
        // Owner data: the rows are asked for as they are shown.
        c.className = WC_LISTVIEWW;
        c.style = WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT | LVS_NOSORTHEADER | LVS_OWNERDATA |
                  LVS_SHOWSELALWAYS;
        break;
    case ControlKind::Picture:
        // The bitmap is set when the dialog starts (STM_SETIMAGE).
        c.atom = kStaticAtom;
        c.style = SS_BITMAP | SS_CENTERIMAGE | ((row.style & kSunken) ? SS_SUNKEN : 0);
        break;
    }
    // Siblings paint in their z-order, so a frame behind controls stays behind.
    c.style |= WS_CHILD | WS_CLIPSIBLINGS;
    if (!(row.style & kHidden))
        c.style |= WS_VISIBLE;
    if (row.style & kTabStop)
        c.style |= WS_TABSTOP;
    return c;
}

DialogTemplate::DialogTemplate(const DialogLayout& layout, DialogRole role)
{
    DWORD style = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // A main dialog with a grower takes any size from its template's up
    // (DialogStretcher); the others keep the template's.
    if (role == DialogRole::Main && layout.grower != 0)
        style |= WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
    else
        style |= DS_MODALFRAME;
    DWORD exStyle = 0;
    if (role == DialogRole::Main)
        exStyle |= WS_EX_APPWINDOW; // in the task bar, though it has no owner
    word(1);                        // dlgVer
    word(0xFFFF);                   // signature: the extended template
    dword(0);                       // helpID
    dword(exStyle);
    dword(style);
    word(static_cast<WORD>(layout.controls.size()));
    word(0);
    word(0);
    word(static_cast<WORD>(layout.width));
    word(static_cast<WORD>(layout.height));
    word(0); // no menu
    word(0); // the dialog class
    text(wide(layout.caption).c_str());
    word(static_cast<WORD>(layout.pointSize));
    word(FW_NORMAL);
    word(0); // italic: no; character set: default
    text(wide(layout.fontName).c_str());

    for (const ControlRow& row : layout.controls) {
        alignToDword();
        const ControlClass c = controlClass(row);
        dword(0); // helpID
        // Labels paint after what lies beneath them and hide none of it: a
        // frame's edge under a label's empty part stays visible.
        DWORD itemExStyle = 0;
        if (row.kind == ControlKind::ListView)
            itemExStyle = WS_EX_CLIENTEDGE;
        else if (row.kind == ControlKind::Label)
            itemExStyle = WS_EX_TRANSPARENT;
        dword(itemExStyle);
        dword(c.style);
        word(static_cast<WORD>(row.x));
        word(static_cast<WORD>(row.y));
        word(static_cast<WORD>(row.width));
        word(static_cast<WORD>(row.height));
        int id = row.id != 0 ? row.id : -1;
        if (row.kind == ControlKind::Picture && row.id == 0)
            id = kPictureId;
        dword(static_cast<DWORD>(id));
        if (c.className) {
            text(c.className);
        } else {
            word(0xFFFF);
            word(c.atom);
        }
        text(wide(row.text).c_str());
        word(0); // no creation data
    }
}

void DialogTemplate::dword(DWORD value)
{
    word(LOWORD(value));
    word(HIWORD(value));
}

void DialogTemplate::text(const wchar_t* value)
{
    for (; *value; ++value)
        word(static_cast<WORD>(*value));
    word(0);
}

void DialogTemplate::alignToDword()
{
    if (m_words.size() % 2 != 0)
        word(0);
}
