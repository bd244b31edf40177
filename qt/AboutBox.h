#pragma once

#include <QDialog>

// The base of both programs' about boxes. Their default button, OK, is
// hidden, and a hidden button takes no Enter: the box takes it itself, so
// that Enter ends it as Escape and the close box do.
class AboutBox : public QDialog {
public:
    explicit AboutBox(QWidget* parent = nullptr) : QDialog(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
