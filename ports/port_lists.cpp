#include "ports/port_lists.h"

#include <cstdio>

#include "ports/layer/port_layer.h"

namespace {

// The process-wide capability records that every name query overwrites.
portlayer::MIDIOUTCAPSA g_outputCaps;
portlayer::MIDIINCAPSA g_inputCaps;

// Fills `caps` through `query`; a port whose capabilities cannot be read
// still needs a name in the list.
template <typename Caps, typename Query>
const char* portName(Caps& caps, Query query, const char* kind, std::uint16_t index)
{
    if (query(index, &caps, sizeof caps) != portlayer::MMSYSERR_NOERROR)
        std::snprintf(caps.szPname, sizeof caps.szPname, "%s %u", kind, static_cast<unsigned>(index) + 1);
    caps.szPname[sizeof caps.szPname - 1] = '\0';
    return caps.szPname;
}

} // namespace

std::uint16_t outputPortCount()
{
    return static_cast<std::uint16_t>(portlayer::midiOutGetNumDevs());
}

const char* outputPortName(std::uint16_t index)
{
    return portName(g_outputCaps, portlayer::midiOutGetDevCapsA, "MIDI Out", index);
}

std::uint16_t inputPortCount()
{
    return static_cast<std::uint16_t>(portlayer::midiInGetNumDevs());
}

const char* inputPortName(std::uint16_t index)
{
    return portName(g_inputCaps, portlayer::midiInGetDevCapsA, "MIDI In", index);
}
