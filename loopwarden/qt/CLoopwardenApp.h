#pragma once

#include <QApplication>

// The application object: runs the main dialog modally, and the process ends
// when the dialog has closed.
class CLoopwardenApp : public QApplication {
    Q_OBJECT

public:
    CLoopwardenApp(int& argc, char** argv);

    // Makes the MIDI system that the command line names the process's own
    // (--backend alsa, the default, or simulated); false, said on the error
    // stream, for any other command line. Call it before InitInstance.
    bool chooseBackend();

    // Runs the dialog; returns false once it has closed, so that the process ends.
    bool InitInstance();

private:
    bool m_simulated = false;
};
