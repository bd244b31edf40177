#pragma once

#include <string>

#include "win32/DialogWindow.h"

// A program's about box: its picture, name, version and notice. Its default
// button, OK, is hidden; Enter, Escape and the close box end it.
class AboutBox : public DialogWindow {
public:
    AboutBox(int versionId, std::string version, int bitmapId)
        : m_versionId(versionId), m_version(std::move(version)), m_bitmapId(bitmapId)
    {}

protected:
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    int m_versionId;
    std::string m_version;
    int m_bitmapId;
};
