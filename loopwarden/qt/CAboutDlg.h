#pragma once

#include <QDialog>

class QLabel;

// The about box: the small picture, the program's name, its version and a
// short notice. Enter, Escape and the close box end it.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();

    QLabel* m_version = nullptr;
};
