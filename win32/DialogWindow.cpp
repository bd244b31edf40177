/*
 * Runs a modal dialog from a layout built into an in-memory template, and joins the window to its
 * C++ object. run() hands the object to procedure() through WM_INITDIALOG; from then on each
 * message finds it in DWLP_USER, passes the stretcher, and reaches the derived class's handle()
 * unless it is a see-through label's colour request or work from another thread. The free
 * functions below serve such dialogs with icons, pictures, message boxes and port lists. Text is
 * UTF-8 outside and UTF-16 towards Windows.
 */
#include "win32/DialogWindow.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ports/port_list_refresh.h"
#include "win32/wide_text.h"

namespace {

// The message that carries work from another thread; its lParam points to
// the std::function to run.
constexpr UINT kRunWorkMessage = WM_APP;
constexpr int kProgramIconId = 128;

// Group boxes go behind the controls they frame, or their background would
// cover the edges of controls that overlap them; the larger ones lowest, so
// that a frame inside another stays in front of it.
void lowerFrames(HWND dialog)
{
    std::vector<HWND> frames; // found first: a frame moved to the bottom ends the walk
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        GetClassNameW(child, className, 16);
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        // The button kinds are values in the low bits, not separate flags, so they are compared
        // under the mask; a bit test for a group box would match other kinds too.
        if (lstrcmpiW(className, L"Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX)
            frames.push_back(child);
    }
    const auto area = [](HWND frame) {
        RECT r;
        GetWindowRect(frame, &r);
        return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    };
    // Smallest first, as each move to the bottom goes beneath the one before: with areas 100 and
    // 400, the 400 frame is moved last and ends lowest.
    std::sort(frames.begin(), frames.end(), [&](HWND a, HWND b) { return area(a) < area(b); });
    for (HWND frame : frames)
        SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// True of the labels, which DialogTemplate creates with WS_EX_TRANSPARENT.
bool isSeeThrough(HWND control)
{
    return (GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0;
}

// The bitmaps are drawn on Windows' usual face colour; where the system's
// differs (a theme), the background takes the system's.
void matchFaceColour(HBITMAP bitmap)
{
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a bitmap whose bits the program can reach; a
    // device bitmap gives a smaller size and is left as it is. The loop's three bytes a pixel need
    // 24-bit colour.
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) || section.dsBm.bmBitsPixel != 24 ||
        !section.dsBm.bmBits)
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const BYTE drawnOn = 240;
    auto* row = static_cast<BYTE*>(section.dsBm.bmBits);
    // Rows are padded to a multiple of four bytes, so the step is bmWidthBytes: a row 5 pixels
    // wide has 15 bytes of colour and takes 16.
    for (LONG y = 0; y < section.dsBm.bmHeight; ++y, row += section.dsBm.bmWidthBytes) {
        for (LONG x = 0; x < section.dsBm.bmWidth; ++x) {
            BYTE* pixel = row + 3 * x; // blue, green, red
            if (pixel[0] == drawnOn && pixel[1] == drawnOn && pixel[2] == drawnOn) {
                pixel[0] = GetBValue(face);
                pixel[1] = GetGValue(face);
                pixel[2] = GetRValue(face);
            }
        }
    }
}

} // namespace

// Returns when the dialog has ended. The layout is kept by pointer, so it must outlive the call.
// The thread id is stored before the window exists, so that runOnDialogThread already works during
// WM_INITDIALOG.
INT_PTR DialogWindow::run(HINSTANCE instance, HWND owner, const layout::DialogLayout& layout, DialogRole role)
{
    const DialogTemplate dialogTemplate(layout, role);
    m_threadId = GetCurrentThreadId();
    m_layout = &layout;
    m_stretcher = DialogStretcher(); // nothing of an earlier run
    const INT_PTR result = DialogBoxIndirectParamW(instance, dialogTemplate.get(), owner, &DialogWindow::procedure,
                                                   reinterpret_cast<LPARAM>(this));
    // From here on, work sent from another thread finds no window and is dropped.
    m_window = nullptr;
    m_layout = nullptr;
    return result;
}

INT_PTR CALLBACK DialogWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* self = reinterpret_cast<DialogWindow*>(lParam);
        self->m_window = window;
        // Before the frames change the controls' order.
        if (self->m_layout->grower != 0)
            self->m_stretcher.record(window, *self->m_layout);
        lowerFrames(window);
    }
    // Windows sends some messages before WM_INITDIALOG; they find no object yet and get the
    // default handling.
    auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self)
        return FALSE;
    self->m_stretcher.handle(message, wParam, lParam);
    // The hollow brush keeps a label's background from being filled. For this message the brush
    // itself is the return value, and handle() does not see it.
    if (message == WM_CTLCOLORSTATIC && isSeeThrough(reinterpret_cast<HWND>(lParam))) {
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
    }
    if (message == kRunWorkMessage) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return TRUE;
    }
    INT_PTR result = TRUE;
    if (!self->handle(message, wParam, lParam, result))
        return FALSE;
    // For WM_NOTIFY the dialog manager reads the answer from DWLP_MSGRESULT. It is set after
    // handle(), since messages sent meanwhile could overwrite it. WM_INITDIALOG's result is
    // returned directly: FALSE keeps a focus that the handler has set.
    if (message == WM_NOTIFY || message == WM_INITDIALOG)
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return message == WM_INITDIALOG ? result : TRUE;
}

// SendMessageW waits until the work has run, which keeps the reference valid. The caller must
// therefore hold no lock that the dialog thread may be waiting for.
void DialogWindow::runOnDialogThread(const std::function<void()>& work)
{
    if (GetCurrentThreadId() == m_threadId) {
        work();
        return;
    }
    const HWND window = m_window;
    if (window)
        SendMessageW(window, kRunWorkMessage, 0, reinterpret_cast<LPARAM>(&work));
}

void DialogWindow::setText(int id, const std::string& text)
{
    const HWND item = control(id);
    SetWindowTextW(item, wide(text).c_str());
    // A see-through label does not erase its old text, so the dialog repaints that area, with the
    // controls in it, or the new text would be drawn over the old.
    if (item && isSeeThrough(item)) {
        RECT area;
        GetWindowRect(item, &area);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&area), 2);
        RedrawWindow(m_window, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

std::string DialogWindow::text(int id) const
{
    const HWND item = control(id);
    // One place more for the terminator. The reported length may exceed the real one, so the
    // buffer is then cut to what was copied; a missing control gives an empty string.
    std::wstring buffer(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    const int length = GetWindowTextW(item, buffer.data(), static_cast<int>(buffer.size()));
    buffer.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return utf8(buffer);
}

void addAboutItem(HWND dialog, const char* text)
{
    const HMENU menu = GetSystemMenu(dialog, FALSE);
    // An empty text adds nothing, not even the separator.
    if (!menu || *text == '\0')
        return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kAboutCommand, wide(text).c_str());
}

void setProgramIcon(HWND dialog)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Each height metric follows its width: SM_CXICON is 11 and SM_CYICON 12, SM_CXSMICON 49 and
    // SM_CYSMICON 50.
    const auto load = [&](int metric) {
        return LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON, GetSystemMetrics(metric),
                          GetSystemMetrics(metric + 1), LR_DEFAULTCOLOR);
    };
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(load(SM_CXICON)));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(load(SM_CXSMICON)));
}

void showBitmap(HWND dialog, int bitmapId)
{
    // LR_CREATEDIBSECTION makes the pixels reachable; without it matchFaceColour would change
    // nothing.
    const auto bitmap = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    matchFaceColour(bitmap);
    SendDlgItemMessageW(dialog, kPictureId, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

// Takes the caption before the text, the reverse of MessageBoxW.
int messageBox(HWND owner, const std::string& caption, const std::string& text, UINT flags)
{
    return MessageBoxW(owner, wide(text).c_str(), wide(caption).c_str(), flags);
}

namespace {

// Emptying the list also drops its selection, so callers set it again afterwards.
void addNames(HWND list, const std::vector<std::string>& names)
{
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : names)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(name).c_str()));
}

std::string comboItemText(HWND list, int item)
{
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
    // With nothing selected, item is -1 and the list answers CB_ERR, which becomes an empty
    // string.
    if (length == CB_ERR)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return utf8(text);
}

} // namespace

// Selects the first row and returns count as passed in, not the number of rows.
std::uint16_t fillPortList(HWND list, std::uint16_t count, const char* (*portName)(std::uint16_t), const char* noneText)
{
    addNames(list, portListNames(count, portName, noneText));
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    return count;
}

bool refreshPortList(HWND list, std::uint16_t count, const char* (*portName)(std::uint16_t), const char* noneText)
{
    const std::vector<std::string> names = portListNames(count, portName, noneText);
    std::vector<std::string> shown;
    const int items = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < items; ++i)
        shown.push_back(comboItemText(list, i));
    const int selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    // The selected text must be read before addNames empties the list. No choice means the list,
    // open or closed, is left undisturbed.
    const std::optional<int> choice = refreshedChoice(shown, comboItemText(list, selected), names);
    if (!choice)
        return false;
    addNames(list, names);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the caller learns of the refill from the return
    // value alone.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(*choice), 0);
    return true;
}
