#include "ferrowick/ReplacingFile.h"
#include "ferrowick/qt/CFerrowickApp.h"

int main(int argc, char** argv)
{
    ferrowick::guardSavesAgainstSignals("ferrowick");
    CFerrowickApp app(argc, argv);
    if (!app.chooseBackend())
        return 2;
    app.InitInstance();
    return 0;
}
