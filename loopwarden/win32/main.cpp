// Loopwarden on Windows: the native main dialog, over the system's MIDI
// services or, with --backend simulated, over a simulated loopback cable.
#include <windows.h>

#include <commctrl.h>

#include "companion/program_info.h"
#include "layout/DialogLayout.h"
#include "loopwarden/dialog_layout.h"
#include "loopwarden/win32/Controller.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "ports/layer/system_backend.h"
#include "win32/program_options.h"

// Options that only print or fail return before any backend is installed or window created. After
// that the order matters: the backend has to be in place before the dialog runs, because its setup
// already counts the ports.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const ProgramOptions options = readProgramOptions();
    // Asked first, so --version wins over --help, and both win over a mistake elsewhere on the
    // command line.
    if (options.version) {
        printToStandardOutput(companion::versionText("loopwarden", "Loopwarden", loopwarden::kVersionString));
        return 0;
    }
    if (options.help) {
        printToStandardOutput(helpText("loopwarden",
                                       "Loopwarden's window: checks a MIDI interface with one 131,078-byte SysEx\n"
                                       "message over a cable from its MIDI Out to its MIDI In. loopwarden-cli does\n"
                                       "the same in a console.",
                                       "a cable inside the program"));
        return 0;
    }
    if (!options.error.empty()) {
        printToStandardOutput("loopwarden: " + options.error + "\n");
        // Shown in a box as well, since a windowed program is often started where no console would
        // show the printed line.
        messageBox(nullptr, "Loopwarden", options.error, MB_OK | MB_ICONERROR);
        return 2;
    }
    // The progress bar's window class must be registered before a dialog containing one is
    // created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // Any choice other than Simulated ends up with the system's MIDI services.
    const bool simulated = options.backend == ProgramOptions::Backend::Simulated;
    if (simulated)
        portlayer::simulated::installLoopback();
    else
        portlayer::installSystemBackend("Loopwarden");
    Controller dialog;
    dialog.run(simulated ? layout::kSimulatedCaptionSuffix : "");
    return 0;
}
