#include "ports/layer/system_backend.h"

#include "ports/layer/alsa/alsa_backend.h"

namespace portlayer {

// On Linux: the ALSA sequencer, with a client of the program's name.
std::unique_ptr<Backend> makeSystemBackend(const char* clientName)
{
    return makeAlsaBackend(clientName);
}

} // namespace portlayer
