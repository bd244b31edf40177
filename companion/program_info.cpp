/*
 * Builds the version line, dropping a leading "Version " from the window's text; a text without
 * that prefix is used whole.
 */
#include "companion/program_info.h"

namespace companion {

std::string versionText(std::string_view program, std::string_view product, std::string_view windowVersion)
{
    constexpr std::string_view kPrefix = "Version ";
    if (windowVersion.substr(0, kPrefix.size()) == kPrefix)
        windowVersion.remove_prefix(kPrefix.size());
    return std::string(program) + " (" + std::string(product) + ") " + std::string(windowVersion) + "\n";
}

} // namespace companion
