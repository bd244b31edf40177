#pragma once

#include <memory>

#include "ports/layer/port_layer.h"

namespace portlayer {

// The backend over the ALSA sequencer, with one client named `clientName`.
// Returns null when the sequencer cannot be opened (no sound support).
std::unique_ptr<Backend> makeAlsaBackend(const char* clientName);

} // namespace portlayer
