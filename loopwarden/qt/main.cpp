#include "loopwarden/qt/CLoopwardenApp.h"

int main(int argc, char** argv)
{
    CLoopwardenApp app(argc, argv);
    app.InitInstance();
    return 0;
}
