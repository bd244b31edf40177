/*
 * Names the application, installs the MIDI backend chosen on the command line and runs the main
 * dialog until it closes. The backend has to be installed before the dialog is constructed,
 * because its constructor already fills the port lists. The choice also leaves a flag behind, from
 * which the window title is marked.
 */
#include "loopwarden/qt/CLoopwardenApp.h"

#include <cstdio>

#include "loopwarden/qt/Controller.h"
#include "loopwarden/qt/InterfacePicture.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "ports/layer/system_backend.h"
#include "qt/BackendOption.h"
#include "qt/MainDialog.h"

CLoopwardenApp::CLoopwardenApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Loopwarden"));
    setApplicationVersion(QStringLiteral("1.2"));
    setDesktopFileName(QStringLiteral("loopwarden"));
    setWindowIcon(loopwarden::applicationIcon());
}

bool CLoopwardenApp::chooseBackend()
{
    QString error;
    switch (readBackendOption(arguments(), error)) {
    case BackendChoice::Alsa: portlayer::installSystemBackend("Loopwarden"); return true;
    case BackendChoice::Simulated:
        portlayer::simulated::installLoopback();
        m_simulated = true;
        return true;
    // Only this case goes on to the error message below; the other two return from the switch.
    case BackendChoice::Invalid: break;
    }
    std::fprintf(stderr, "loopwarden: %s\n", qPrintable(error));
    return false;
}

bool CLoopwardenApp::InitInstance()
{
    // The settings key name; nothing is ever stored under it.
    setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    Controller dialog;
    // The suffix is added to the title from the layout, so a simulated run can be told from one on
    // real ports.
    if (m_simulated)
        dialog.setWindowTitle(dialog.windowTitle() + QString::fromLatin1(kSimulatedCaptionSuffix));
    runMainDialog(dialog);
    return false;
}
