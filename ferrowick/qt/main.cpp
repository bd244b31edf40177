#include "files/ReplacingFile.h"
#include "diagnostics/DebugChannel.h"
#include "ferrowick/qt/CFerrowickApp.h"

int main(int argc, char** argv)
{
    files::guardSavesAgainstSignals("ferrowick");
    diagnostics::enableFromEnvironment("FERROWICK_DEBUG");
    CFerrowickApp app(argc, argv);
    if (!app.chooseBackend())
        return 2;
    app.InitInstance();
    diagnostics::flushDebug();
    return 0;
}
