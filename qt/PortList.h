#pragma once

#include <cstdint>

#include "ports/port_list_refresh.h"

class QComboBox;

// Fills a port list with the platform's port names, position i being port i,
// and selects the first; with no port, the single entry `noneText`. The
// names are UTF-8, as ALSA gives them; each is copied at once, since the next
// query overwrites it. Returns `count`.
std::uint16_t fillPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t),
                           const char* noneText);

// The same for a list already shown, when ports come and go: the list is
// refilled only when the platform's names differ from those shown, and the
// port chosen stays chosen by its name (the first, when it went; see
// refreshedChoice). Returns whether the list changed.
bool refreshPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t),
                     const char* noneText);
