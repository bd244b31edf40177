#pragma once

// The rule by which a window's port lists follow ports that come and go,
// apart from any window: both desktops' lists call it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How often an idle window looks at the port list, in milliseconds: a
// device plugged in shows within this time, and a look costs little.
inline constexpr int kPortListCheckMs = 1500;

// The single entry of a list without ports.
inline constexpr const char* kNoInputPortsText = "no input ports detected";
inline constexpr const char* kNoOutputPortsText = "no output ports detected";

// The entries of a port list, position i being port i: the platform's names
// (UTF-8, each copied at once, since the next query overwrites it), or the
// single entry `noneText` when there is no port.
std::vector<std::string> portListNames(std::uint16_t count, const char* (*portName)(std::uint16_t),
                                       const char* noneText);

// A list showing `shown` with `chosen` selected, when the platform now lists
// `names`: nothing when the names are those shown (the list stays as it is),
// else the position to select once the list holds `names`: the chosen port,
// found by its name, or the first when it went.
std::optional<int> refreshedChoice(const std::vector<std::string>& shown, const std::string& chosen,
                                   const std::vector<std::string>& names);
