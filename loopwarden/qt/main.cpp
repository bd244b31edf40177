#include "loopwarden/qt/CLoopwardenApp.h"

int main(int argc, char** argv)
{
    CLoopwardenApp app(argc, argv);
    if (!app.chooseBackend())
        return 2;
    app.InitInstance();
    return 0;
}
