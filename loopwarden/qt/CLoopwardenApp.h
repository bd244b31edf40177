#pragma once

#include <QApplication>

// The application object: runs the main dialog modally, and the process ends
// when the dialog has closed.
class CLoopwardenApp : public QApplication {
    Q_OBJECT

public:
    CLoopwardenApp(int& argc, char** argv);

    // Runs the dialog; returns false once it has closed, so that the process ends.
    bool InitInstance();
};
