#include "ferrowick/qt/CFerrowickApp.h"

#include "ferrowick/qt/Controller.h"
#include "ferrowick/qt/FerrowickTexts.h"
#include "ferrowick/qt/Pictures.h"

CFerrowickApp::CFerrowickApp(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool CFerrowickApp::InitInstance()
{
    // The settings key is registered as it always was; nothing is stored under it.
    setOrganizationName(QString::fromLatin1(kSettingsKey));
    setApplicationName(QStringLiteral("Ferrowick"));
    setDesktopFileName(QStringLiteral("ferrowick"));
    setWindowIcon(ferrowickIcon());
    Controller dialog;
    dialog.exec();
    return false;
}
