#pragma once

#include <QApplication>

// The application object: runs the main dialog and ends when it has closed.
class CFerrowickApp : public QApplication {
    Q_OBJECT
public:
    CFerrowickApp(int& argc, char** argv);

    // Runs the main dialog modally; returns false once it has closed, so
    // that no message loop follows.
    bool InitInstance();
};
