/*
 * Turns a result code into a fixed English sentence and copies as much of it as fits into the
 * caller's buffer. A code outside the table leaves an empty text and a failure result.
 */
#include <algorithm>
#include <cstring>

#include "ports/layer/port_layer.h"

namespace portlayer {
namespace {

// What the user reads when a port call fails: what happened, and where it
// helps, what to do.
const char* ownText(MMRESULT error)
{
    switch (error) {
    case MMSYSERR_NOERROR: return "No error.";
    case MMSYSERR_ERROR: return "The MIDI system reported an error without saying which.";
    case MMSYSERR_BADDEVICEID: return "There is no such MIDI port (any more).";
    case MMSYSERR_ALLOCATED: return "The MIDI port is already in use, perhaps by another program.";
    case MMSYSERR_INVALHANDLE: return "The MIDI port is not open.";
    case MMSYSERR_NODRIVER: return "The MIDI port has gone away (unplugged, or its program ended).";
    case MMSYSERR_NOMEM: return "There is not enough memory for the MIDI port.";
    case MMSYSERR_INVALFLAG: return "The MIDI port was asked with a flag it does not know.";
    case MMSYSERR_INVALPARAM: return "The MIDI port was asked with a value it does not take.";
    case MIDIERR_UNPREPARED: return "The MIDI buffer was not prepared.";
    case MIDIERR_STILLPLAYING: return "The MIDI port is still busy with the buffer.";
    default: return nullptr;
    }
}

} // namespace

MMRESULT copyErrorText(MMRESULT error, char* text, UINT textSize)
{
    const char* own = ownText(error);
    // Needs textSize of at least 1, one byte of which is kept for the zero. With 8, the nine bytes
    // of "No error." are cut to "No erro".
    const std::size_t length = own == nullptr ? 0 : std::min<std::size_t>(std::strlen(own), textSize - 1);
    // memcpy wants a valid source even for a length of 0, hence the empty string in place of null.
    std::memcpy(text, own == nullptr ? "" : own, length);
    text[length] = '\0';
    return own == nullptr ? MMSYSERR_BADERRNUM : MMSYSERR_NOERROR;
}

} // namespace portlayer
