#include "files/ReplacingFile.h"
#include "ferrowick/qt/CFerrowickApp.h"

int main(int argc, char** argv)
{
    files::guardSavesAgainstSignals("ferrowick");
    CFerrowickApp app(argc, argv);
    if (!app.chooseBackend())
        return 2;
    app.InitInstance();
    return 0;
}
