#pragma once

// The base of the programs' Win32 dialogs: runs a dialog from its layout
// (DialogBoxIndirectParamW) and hands its messages to the object, and
// carries work from other threads out on the dialog's own thread.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "layout/DialogLayout.h"
#include "win32/DialogStretcher.h"
#include "win32/DialogTemplate.h"
#include "win32/wide_text.h"

class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    // Runs the dialog modally over `owner` and returns EndDialog's result.
    INT_PTR run(HINSTANCE instance, HWND owner, const layout::DialogLayout& layout, DialogRole role);
    HWND window() const { return m_window; }
    HWND control(int id) const { return GetDlgItem(m_window, id); }

    // Carries `work` out on the dialog's thread and returns when it is done
    // (SendMessageW waits for it); at once, on this thread, when called
    // there. Nothing once the dialog has gone.
    void runOnDialogThread(const std::function<void()>& work);

    // A see-through label is repainted with what lies beneath it.
    void setText(int id, const std::string& text);
    std::string text(int id) const;

protected:
    // A message of the dialog; true when it was handled. `result` is what
    // the dialog procedure returns then (TRUE by default).
    virtual bool handle(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) = 0;

private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const layout::DialogLayout* m_layout = nullptr; // while it runs
    DialogStretcher m_stretcher;                    // a layout with a grower

    // Read from other threads (runOnDialogThread, tests).
    std::atomic<HWND> m_window{nullptr};
    std::atomic<DWORD> m_threadId{0};
};

// Appends a separator and the about item (command 0x10, compared with its
// low four bits cleared) to the dialog's system menu.
inline constexpr UINT kAboutCommand = 0x10;
void addAboutItem(HWND dialog, const char* text);

// Sets the program's icon (resource 128) as the window's large and small icon.
void setProgramIcon(HWND dialog);

// Puts bitmap resource `bitmapId` into the dialog's picture (kPictureId).
void showBitmap(HWND dialog, int bitmapId);

// A message box with the icon that `icon` names (MB_ICONINFORMATION, ...).
int messageBox(HWND owner, const std::string& caption, const std::string& text, UINT flags);

// Fills a drop-down list with the platform's port names (UTF-8), position
// i being port i, and selects the first; with no port the single entry
// `noneText`. Returns `count`.
std::uint16_t fillPortList(HWND list, std::uint16_t count, const char* (*portName)(std::uint16_t),
                           const char* noneText);
// The same for a list already shown, when ports come and go: refilled only
// when the platform's names differ from those shown, the chosen port kept by
// its name (refreshedChoice). Returns whether the list changed.
bool refreshPortList(HWND list, std::uint16_t count, const char* (*portName)(std::uint16_t), const char* noneText);
