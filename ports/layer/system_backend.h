#pragma once

// The backend over the MIDI services of the system the program runs on.
// Each platform has its own makeSystemBackend in its backend's folder
// (alsa/system_backend.cpp on Linux, winmm/system_backend.cpp on Windows);
// the build takes the platform's one.

#include <memory>

#include "ports/layer/port_layer.h"

namespace portlayer {

// Null when the system's MIDI cannot be used (no sound support).
// `clientName` names the program where the system shows its clients.
std::unique_ptr<Backend> makeSystemBackend(const char* clientName);

// What the programs do at start-up, before the first MIDI operation. False
// when there is no system MIDI or a backend was chosen before; the process
// then has that one, or no ports.
inline bool installSystemBackend(const char* clientName)
{
    return installBackend(makeSystemBackend(clientName));
}

} // namespace portlayer
