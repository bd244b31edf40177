// Ferrowick on Windows: the native main dialog, over the system's MIDI
// services or, with --backend simulated, over a simulated Korvel.
#include <windows.h>

#include <commctrl.h>

#include "companion/program_info.h"
#include "diagnostics/DebugChannel.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/win32/Controller.h"
#include "ferrowick/window_texts.h"
#include "ports/layer/system_backend.h"
#include "win32/program_options.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    diagnostics::enableFromEnvironment("FERROWICK_DEBUG");
    const ProgramOptions options = readProgramOptions();
    // Version and help come before the error check, so a request for help beside a mistaken option
    // still prints the help and ends with 0.
    if (options.version) {
        printToStandardOutput(companion::versionText("ferrowick", "Ferrowick", kVersionString));
        return 0;
    }
    if (options.help) {
        printToStandardOutput(
            helpText("ferrowick",
                     "Ferrowick's window: records the SysEx dumps a Brelkin instrument sends, tells\n"
                     "what they are, keeps them as MIDI files and plays them back to the instrument.\n"
                     "ferrowick-cli does the same in a console.",
                     "a Korvel inside the program"));
        return 0;
    }
    if (!options.error.empty()) {
        printToStandardOutput("ferrowick: " + options.error + "\n");
        // The error is shown in a box as well, because a program started from the desktop has no
        // console to print to.
        messageBox(nullptr, "Ferrowick", options.error, MB_OK | MB_ICONERROR);
        return 2;
    }
    // The list view and progress bar classes must be registered before the dialog is created, or
    // its creation would fail.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // The backend has to be in place before the dialog runs, because OnInitDialog fills the port
    // lists as soon as the window opens.
    if (options.backend == ProgramOptions::Backend::Simulated)
        ferrowick::installSimulatedKorvel();
    else
        portlayer::installSystemBackend("Ferrowick");
    Controller dialog;
    dialog.run();
    diagnostics::flushDebug();
    return 0;
}
