#pragma once

// Preparing and releasing a header, as far as the header's own flags go:
// the same in every backend.

#include "ports/layer/port_layer.h"

namespace portlayer {

inline MMRESULT markPrepared(MIDIHDR* header)
{
    header->dwFlags.fetch_or(MHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// MIDIERR_STILLPLAYING while the header is queued.
inline MMRESULT markUnprepared(MIDIHDR* header)
{
    if (header->dwFlags.load() & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    header->dwFlags.fetch_and(~MHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

} // namespace portlayer
