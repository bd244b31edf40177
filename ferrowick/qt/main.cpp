#include "ferrowick/qt/CFerrowickApp.h"

int main(int argc, char** argv)
{
    CFerrowickApp app(argc, argv);
    app.InitInstance();
    return 0;
}
