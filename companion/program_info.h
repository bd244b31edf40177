#pragma once

// What every program of ours answers to --version.

#include <string>
#include <string_view>

namespace companion {

// "ferrowick-cli (Ferrowick) 3.5\n", from the text the window shows
// ("Version 3.5"), so that program and window never disagree.
std::string versionText(std::string_view program, std::string_view product, std::string_view windowVersion);

} // namespace companion
