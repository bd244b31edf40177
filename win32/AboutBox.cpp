/*
 * Fills in the version text and picture as the about box starts; OK or Cancel ends it, with that
 * button's id as the dialog's result.
 */
#include "win32/AboutBox.h"

bool AboutBox::handle(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    switch (message) {
    case WM_INITDIALOG:
        setText(m_versionId, m_version);
        showBitmap(window(), m_bitmapId);
        result = TRUE;
        return true;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window(), LOWORD(wParam));
            return true;
        }
        return false;
    default: return false;
    }
}
