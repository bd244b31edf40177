#pragma once

#include <QDialog>

class QLabel;

// The about box: the plug picture, the program's name, its version and the
// maker's notice. It closes with Escape or its close box.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    void OnInitDialog();

    QLabel* m_versionText = nullptr;  // 1013
};
