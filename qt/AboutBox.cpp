/*
 * Accepts the dialog on either Enter key and leaves other keys to QDialog.
 */
#include "qt/AboutBox.h"

#include <QKeyEvent>

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
