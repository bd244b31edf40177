#pragma once

#include <cstdint>

class QComboBox;

// Fills a port list with the platform's port names, position i being port i,
// and selects the first; with no port, the single entry `noneText`. The
// names are UTF-8, as ALSA gives them; each is copied at once, since the next
// query overwrites it. Returns `count`.
std::uint16_t fillPortList(QComboBox& list, std::uint16_t count, const char* (*portName)(std::uint16_t),
                           const char* noneText);
