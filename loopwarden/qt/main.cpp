/*
 * Starts the Qt window in a fixed order: requests that can be answered without a window end the
 * program first, then debug output is set up, and the backend is chosen before the dialog begins.
 * Each early way out hands its own exit status back to the shell.
 */
#include "loopwarden/dialog_layout.h"
#include "diagnostics/DebugChannel.h"
#include "loopwarden/qt/CLoopwardenApp.h"
#include "qt/window_start.h"

namespace {

constexpr const char* kHelp =
    "Usage: loopwarden [--backend=NAME]\n"
    "\n"
    "Loopwarden's window: tests a MIDI interface before it is used to update a\n"
    "Brelkin instrument, with one SysEx message of 131,078 bytes sent from the\n"
    "interface's MIDI Out over a cable back to its MIDI In and compared byte for\n"
    "byte. loopwarden-cli does the same in a terminal.\n"
    "\n"
    "  -h, --help            this help\n"
    "      --version         the program's version\n"
    "      --backend=NAME    alsa (the default) or simulated: a cable inside the\n"
    "                        program, for trying it out without hardware\n"
    "\n"
    "Qt's own options (-platform NAME, ...) are taken too.\n"
    "\n"
    "Exit status: 0 when the window has closed, 1 without a display to show it\n"
    "on, 2 for a mistake on the command line.\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto status =
            endBeforeWindow(argc, argv, {"loopwarden", "Loopwarden", loopwarden::kVersionString, kHelp}))
        return *status;
    diagnostics::enableFromEnvironment("LOOPWARDEN_DEBUG");
    CLoopwardenApp app(argc, argv);
    // A backend that cannot be chosen ends the program with 2, the status the help text gives for
    // a mistake on the command line.
    if (!app.chooseBackend())
        return 2;
    // No event loop is started in main, so the window's whole run has to happen inside this call.
    app.InitInstance();
    diagnostics::flushDebug();
    return 0;
}
