#pragma once

#include <QApplication>

// The application object: runs the main dialog and ends when it has closed.
class CFerrowickApp : public QApplication {
    Q_OBJECT
public:
    CFerrowickApp(int& argc, char** argv);

    // Makes the MIDI system that the command line names the process's own
    // (--backend alsa, the default, or simulated); false, said on the error
    // stream, for any other command line. Call it before InitInstance.
    bool chooseBackend();

    // Runs the main dialog modally; returns false once it has closed, so
    // that no message loop follows.
    bool InitInstance();
};
