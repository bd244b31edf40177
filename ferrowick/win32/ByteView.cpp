#include "ferrowick/win32/ByteView.h"

#include "ferrowick/ByteRows.h"

namespace {

constexpr int kBytesId = 100;

// clang-format off
const layout::ControlRow kByteViewRows[] = {
    {layout::ControlKind::Edit, kBytesId, layout::kMultiLine | layout::kReadOnly | layout::kTabStop, "", 7, 7, 406, 186},
    {layout::ControlKind::Button, IDCANCEL, layout::kTabStop, "Close", 363, 199, 50, 14},
};
// clang-format on

// The rows with the line breaks an edit control wants.
std::wstring editText(const std::string& rows)
{
    std::wstring text;
    text.reserve(rows.size() + rows.size() / 60);
    for (char c : rows) {
        if (c == '\n')
            text += L'\r';
        text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return text;
}

} // namespace

ByteView::ByteView(const midi::event& message, std::size_t number)
    : m_message(message),
      m_caption("Message " + std::to_string(number) + ": " + std::to_string(message.size()) + " bytes")
{}

void ByteView::show(HWND owner)
{
    const layout::DialogLayout layout{m_caption.c_str(), "MS Shell Dlg", 8, 420, 220, kByteViewRows};
    run(GetModuleHandleW(nullptr), owner, layout, DialogRole::Child);
    if (m_font)
        DeleteObject(m_font);
}

bool ByteView::handle(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    if (message == WM_INITDIALOG) {
        const HWND bytes = control(kBytesId);
        // A fixed font of the dialog font's height, so that the columns line up.
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window(), WM_GETFONT, 0, 0)), sizeof(font), &font);
        font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        wcscpy(font.lfFaceName, L"Courier New");
        m_font = CreateFontIndirectW(&font);
        SendMessageW(bytes, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        SendMessageW(bytes, EM_SETLIMITTEXT, 0, 0); // as long as the message needs
        std::string rows = ferrowick::byteRows(m_message);
        rows.pop_back(); // no empty row after the last
        SetWindowTextW(bytes, editText(rows).c_str());
        // The focus in the bytes, nothing selected.
        SetFocus(bytes);
        SendMessageW(bytes, EM_SETSEL, 0, 0);
        result = FALSE;
        return true;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) {
        EndDialog(window(), IDCANCEL);
        return true;
    }
    return false;
}
