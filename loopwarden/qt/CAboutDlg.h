#pragma once

#include "qt/AboutBox.h"

class QLabel;

// The about box: the small picture, the program's name, its version and a
// short notice. Enter, Escape and the close box end it.
class CAboutDlg : public AboutBox {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    void OnInitDialog();

    QLabel* m_version = nullptr;
};
