/*
 * Answers --help and --version, then judges from the arguments and the environment whether a
 * window can be shown. An empty result means that the program goes on to its window; a number is
 * the status to end with. The help and version requests are looked at first, so they work without
 * a display.
 */
#include "qt/window_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "companion/program_info.h"

namespace {

// An unset variable and an empty one give the same result.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Why the window cannot be shown, or nothing when it can (as far as one can
// tell before connecting).
std::optional<std::string> missingDisplay(int argc, char** argv)
{
    // An explicit -platform, in either spelling, overrides the environment, so no variable is
    // checked.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]).rfind("-platform=", 0) == 0)
            return std::nullopt;
    const std::string platform = environment("QT_QPA_PLATFORM");
    const bool x11 = !environment("DISPLAY").empty();
    const bool wayland = !environment("WAYLAND_DISPLAY").empty();
    // Only the start is compared, so a platform name followed by options, such as "xcb:...",
    // counts too.
    if (platform.rfind("xcb", 0) == 0)
        return x11 ? std::nullopt : std::optional<std::string>("DISPLAY is not set");
    if (platform.rfind("wayland", 0) == 0)
        return wayland ? std::nullopt : std::optional<std::string>("WAYLAND_DISPLAY is not set");
    // Another named platform, such as offscreen, is taken as it is; with none named, either
    // display variable will do.
    if (!platform.empty() || x11 || wayland)
        return std::nullopt;
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

} // namespace

std::optional<int> endBeforeWindow(int argc, char** argv, const WindowProgram& program)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") // what follows is not for us
            break;
        if (argument == "--help" || argument == "-h") {
            std::fputs(program.help, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::fputs(companion::versionText(program.name, program.product, program.windowVersion).c_str(), stdout);
            return 0;
        }
    }
    if (const auto why = missingDisplay(argc, argv)) {
        std::fprintf(stderr,
                     "%s: no display to show the window on (%s); start it from a desktop session, or use %s-cli "
                     "in a terminal\n",
                     program.name, why->c_str(), program.name);
        return 1;
    }
    return std::nullopt;
}
