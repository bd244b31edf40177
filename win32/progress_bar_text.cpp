/*
 * Subclasses a progress bar so that its window text is drawn centred over it after the system's
 * own painting; the text is kept in the window itself and read again at each paint.
 */
#include "win32/progress_bar_text.h"

#include <commctrl.h>

#include "win32/wide_text.h"

namespace {

constexpr UINT_PTR kSubclassId = 1;

LRESULT CALLBACK paintWithText(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(bar, paintWithText, kSubclassId);
    if (message != WM_PAINT)
        return DefSubclassProc(bar, message, wParam, lParam);
    // The system paints first, or its bar would cover the text. That also validates the update
    // region, so the text needs GetDC: BeginPaint would now clip everything away.
    const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
    wchar_t text[256] = {};
    if (GetWindowTextW(bar, text, 256) > 0) {
        const HDC dc = GetDC(bar);
        RECT area;
        GetClientRect(bar, &area);
        const HGDIOBJ oldFont =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(bar), WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, oldFont);
        ReleaseDC(bar, dc);
    }
    return result;
}

} // namespace

void showTextOnProgressBar(HWND bar)
{
    SetWindowSubclass(bar, paintWithText, kSubclassId, 0);
}

void setProgressBarText(HWND bar, const std::string& text)
{
    SetWindowTextW(bar, wide(text).c_str());
    InvalidateRect(bar, nullptr, TRUE);
}
