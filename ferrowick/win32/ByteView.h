#pragma once

#include <cstddef>
#include <string>

#include "midi/event.h"
#include "win32/DialogWindow.h"

// A message's bytes, 16 to a row with offsets and characters, in a box of
// their own over the main dialog.
class ByteView : public DialogWindow {
public:
    ByteView(const midi::event& message, std::size_t number);
    // Shows the box modally over `owner`.
    void show(HWND owner);

protected:
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    const midi::event& m_message;
    std::string m_caption;
    HFONT m_font = nullptr;
};
