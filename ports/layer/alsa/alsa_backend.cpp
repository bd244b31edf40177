#include "ports/layer/alsa/alsa_backend.h"

namespace portlayer {

// Placeholder until the sequencer backend is written: behaves as a machine
// without a sequencer.
std::unique_ptr<Backend> makeAlsaBackend(const char*)
{
    return nullptr;
}

} // namespace portlayer
