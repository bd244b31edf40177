#pragma once

// Drives a program's native dialog from a test: the dialog runs on a thread
// of its own, as it would on the program's main thread, while the test
// clicks its buttons and reads its controls back through messages.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "layout/DialogLayout.h"
#include "win32/wide_text.h"

namespace win32test {

// Polls `done` until it holds; false after `timeout`.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A visible dialog box of this process (tests run side by side on one
// desktop) with the caption given, or null.
inline HWND findBox(const std::string& caption)
{
    const std::wstring wanted = wide(caption);
    for (HWND box = FindWindowExW(nullptr, nullptr, L"#32770", wanted.c_str()); box;
         box = FindWindowExW(nullptr, box, L"#32770", wanted.c_str())) {
        DWORD process = 0;
        GetWindowThreadProcessId(box, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(box))
            return box;
    }
    return nullptr;
}

// The box once it is up.
inline HWND waitForBox(const std::string& caption)
{
    HWND box = nullptr;
    waitUntil([&] { return (box = findBox(caption)) != nullptr; });
    return box;
}

inline std::string windowText(HWND window)
{
    wchar_t text[4096] = {};
    SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    return utf8(text);
}

inline std::string itemText(HWND dialog, int id)
{
    return windowText(GetDlgItem(dialog, id));
}

// The entries of a drop-down list.
inline std::vector<std::string> choiceItems(HWND dialog, int id)
{
    std::vector<std::string> items;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(utf8(text));
    }
    return items;
}

inline void click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// The texts of a message box's static controls, joined by line breaks.
inline std::string boxText(HWND box)
{
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        GetClassNameW(child, className, 16);
        if (lstrcmpiW(className, L"Static") == 0)
            text += windowText(child) + "\n";
    }
    return text;
}

// The last item of the dialog's system menu.
inline std::string lastSystemMenuItem(HWND dialog, UINT* command = nullptr)
{
    const HMENU menu = GetSystemMenu(dialog, FALSE);
    const int last = GetMenuItemCount(menu) - 1;
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(last), text, 128, MF_BYPOSITION);
    if (command)
        *command = GetMenuItemID(menu, last);
    return utf8(text);
}

// Under Wine the windows need an X display; without one, the test is skipped.
inline bool windowsCanShow()
{
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine || GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0;
}

// Each row's control where the template puts it, within one dialog unit:
// the window's rectangle in the dialog's client area against the row's
// rectangle through MapDialogRect. A drop-down list's height is its closed
// one, which the system takes from the font, so only its top, left and width
// are compared.
void expectControlsWhereTheTemplatePutsThem(HWND dialog, const layout::DialogLayout& layout, int pictureId);

// At the dialog's present size, every row's control where layout::stretched
// puts it, within a pixel: the rows' rectangles through MapDialogRect, the
// room beyond the template's client area going to the layout's grower. The
// controls without an identifier (frames, lines, labels): some control of
// the dialog there. A drop-down list's height and a line's, which fits its
// edge, are not compared.
void expectControlsStretched(HWND dialog, const layout::DialogLayout& layout);

// A sizing border or a maximize box: the user can resize the window.
inline bool resizable(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX)) != 0;
}

// With WIN32_SCREENSHOTS set to a folder, writes the whole screen there as
// NAME.bmp (tests/wine/screenshots.sh turns them into PNG files); else
// nothing.
void screenshot(const std::string& name);

// Runs `dialog.run(arguments...)` on a thread of its own until the test ends.
template <typename Dialog>
class RunningDialog {
public:
    template <typename... Arguments>
    explicit RunningDialog(Dialog& dialog, Arguments... arguments) : m_dialog(dialog)
    {
        m_thread = std::thread([this, arguments...] {
            m_threadId = GetCurrentThreadId();
            m_dialog.run(arguments...);
        });
        up = waitUntil([&] { return m_dialog.window() != nullptr && IsWindowVisible(m_dialog.window()); });
    }
    ~RunningDialog() { close(); }

    HWND window() const { return m_dialog.window(); }
    // Escape, as often as needed while a worker ends, to the dialog and to
    // any box it shows; then the thread ends. A dialog that does not close
    // ends the test program rather than hang the suite.
    void close()
    {
        if (!m_thread.joinable())
            return;
        const DWORD thread = m_threadId;
        const bool closed = waitUntil(
            [&] {
                // A box over the dialog is answered first: No (discard an
                // unsaved dump) where it asks, else Cancel or OK.
                struct Found {
                    HWND dialog;
                    bool box = false;
                } found{m_dialog.window()};
                EnumThreadWindows(
                    thread,
                    [](HWND window, LPARAM data) {
                        auto* found = reinterpret_cast<Found*>(data);
                        if (window != found->dialog && IsWindowVisible(window)) {
                            found->box = true;
                            PostMessageW(window, WM_COMMAND, IDNO, 0);
                            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&found));
                if (!found.box && found.dialog)
                    PostMessageW(found.dialog, WM_COMMAND, IDCANCEL, 0);
                return m_dialog.window() == nullptr;
            },
            std::chrono::seconds(60));
        if (!closed) {
            ADD_FAILURE() << "the dialog did not close";
            std::fflush(stdout);
            std::_Exit(1);
        }
        m_thread.join();
    }

    bool up = false;

private:
    Dialog& m_dialog;
    std::atomic<DWORD> m_threadId{0};
    std::thread m_thread;
};

} // namespace win32test
