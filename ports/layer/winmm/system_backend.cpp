#include "ports/layer/system_backend.h"

#include "ports/layer/winmm/winmm_backend.h"

namespace portlayer {

// On Windows: winmm, which shows no client names.
std::unique_ptr<Backend> makeSystemBackend(const char*)
{
    return makeWinmmBackend();
}

} // namespace portlayer
