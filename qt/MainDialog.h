#pragma once

#include <Qt>

class QDialog;

// A program's main dialog is a normal top-level window, so that task bars
// show it: not a dialog window transient for a hidden leader window, and
// not modal. It keeps its dialog keys and its fixed size.

// A caption, a system menu and a close box; no minimise or maximise box.
Qt::WindowFlags mainDialogWindowFlags();

// Shows `dialog` and returns its result once it has closed.
int runMainDialog(QDialog& dialog);
