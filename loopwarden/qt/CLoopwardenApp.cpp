#include "loopwarden/qt/CLoopwardenApp.h"

#include "loopwarden/qt/Controller.h"
#include "loopwarden/qt/InterfacePicture.h"
#include "ports/layer/port_layer.h"

CLoopwardenApp::CLoopwardenApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Loopwarden"));
    setApplicationVersion(QStringLiteral("1.2"));
    setDesktopFileName(QStringLiteral("loopwarden"));
    setWindowIcon(loopwarden::applicationIcon());
}

bool CLoopwardenApp::InitInstance()
{
    // The settings key name; nothing is ever stored under it.
    setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    // Before the first MIDI operation: the sequencer client's name.
    portlayer::setClientName("Loopwarden");

    Controller dialog;
    dialog.exec();
    return false;
}
