#include "diagnostics/DebugChannel.h"
#include "loopwarden/qt/CLoopwardenApp.h"

int main(int argc, char** argv)
{
    diagnostics::enableFromEnvironment("LOOPWARDEN_DEBUG");
    CLoopwardenApp app(argc, argv);
    if (!app.chooseBackend())
        return 2;
    app.InitInstance();
    diagnostics::flushDebug();
    return 0;
}
