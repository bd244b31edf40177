#include "qt/MainDialog.h"

#include <QDialog>
#include <QEventLoop>

Qt::WindowFlags mainDialogWindowFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

int runMainDialog(QDialog& dialog)
{
    // QDialog::exec would make it modal, and the window manager would treat
    // it as a dialog box.
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    return dialog.result();
}
