#pragma once

#include "qt/AboutBox.h"

class QLabel;

// The about box: the plug picture, the program's name, its version and the
// maker's notice. It closes with Enter, Escape or its close box.
class CAboutDlg : public AboutBox {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    void OnInitDialog();

    QLabel* m_versionText = nullptr; // 1013
};
