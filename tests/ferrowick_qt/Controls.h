#pragma once

#include <QString>
#include <QWidget>

// The dialog's control with identifier `id` (its object name); a test that
// asks for a control the dialog lacks stops at once.
template <typename T = QWidget>
T* findControl(const QWidget* dialog, int id)
{
    T* widget = dialog->findChild<T*>(QString::number(id));
    if (!widget)
        qFatal("control %d missing", id);
    return widget;
}
