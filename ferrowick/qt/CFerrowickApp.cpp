/*
 * Prepares the process in two steps: chooseBackend installs the MIDI system that the command line
 * names, then InitInstance names the application and runs the main dialog until it closes.
 */
#include "ferrowick/qt/CFerrowickApp.h"

#include <cstdio>

#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/qt/Controller.h"
#include "ferrowick/window_texts.h"
#include "ferrowick/qt/Pictures.h"
#include "ports/layer/system_backend.h"
#include "qt/BackendOption.h"
#include "qt/MainDialog.h"

CFerrowickApp::CFerrowickApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CFerrowickApp::chooseBackend()
{
    QString error;
    switch (readBackendOption(arguments(), error)) {
    case BackendChoice::Alsa: portlayer::installSystemBackend("Ferrowick"); return true;
    case BackendChoice::Simulated: ferrowick::installSimulatedKorvel(); return true;
    case BackendChoice::Invalid: break;
    }
    // Reached for Invalid alone; the other choices have returned by now.
    std::fprintf(stderr, "ferrowick: %s\n", qPrintable(error));
    return false;
}

// The dialog lives on this function's stack, so it is destroyed while the application object still
// exists.
bool CFerrowickApp::InitInstance()
{
    // The settings key is registered as it always was; nothing is stored under it.
    setOrganizationName(QString::fromLatin1(kSettingsKey));
    setApplicationName(QStringLiteral("Ferrowick"));
    setDesktopFileName(QStringLiteral("ferrowick"));
    setWindowIcon(ferrowickIcon());
    Controller dialog;
    runMainDialog(dialog);
    return false;
}
