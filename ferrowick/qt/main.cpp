/*
 * Runs the Qt window from the command line to the exit status. Arguments that end the program
 * early are dealt with first, then saves and debug output are set up, and only then is the
 * application object built. The backend is chosen between its construction and InitInstance, so a
 * bad choice ends with status 2 before InitInstance runs.
 */
#include "diagnostics/DebugChannel.h"
#include "ferrowick/qt/CFerrowickApp.h"
#include "ferrowick/window_texts.h"
#include "files/ReplacingFile.h"
#include "qt/window_start.h"

namespace {

constexpr const char* kHelp =
    "Usage: ferrowick [--backend=NAME]\n"
    "\n"
    "Ferrowick's window: records the SysEx dumps a Brelkin instrument sends,\n"
    "tells what they are, shows them, keeps them as MIDI files (.mid) or raw\n"
    "SysEx files (.syx) and plays them back to the instrument. ferrowick-cli does\n"
    "the same in a terminal.\n"
    "\n"
    "  -h, --help            this help\n"
    "      --version         the program's version\n"
    "      --backend=NAME    alsa (the default) or simulated: a Korvel inside the\n"
    "                        program, for trying it out without hardware\n"
    "\n"
    "Qt's own options (-platform NAME, ...) are taken too.\n"
    "\n"
    "Exit status: 0 when the window has closed, 1 without a display to show it\n"
    "on, 2 for a mistake on the command line.\n";

} // namespace

int main(int argc, char** argv)
{
    // The test asks whether a status is held, not what it is, so a held 0 ends the program too.
    if (const auto status = endBeforeWindow(argc, argv, {"ferrowick", "Ferrowick", kVersionString, kHelp}))
        return *status;
    files::guardSavesAgainstSignals("ferrowick");
    diagnostics::enableFromEnvironment("FERROWICK_DEBUG");
    CFerrowickApp app(argc, argv);
    if (!app.chooseBackend())
        return 2;
    app.InitInstance();
    diagnostics::flushDebug();
    return 0;
}
