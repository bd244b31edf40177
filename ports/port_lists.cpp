#include "ports/port_lists.h"

#include <cstdio>

#include "ports/layer/port_layer.h"

namespace {

// The process-wide capability records that every name query overwrites.
portlayer::MIDIOUTCAPSA g_outputCaps;
portlayer::MIDIINCAPSA g_inputCaps;

// A port whose capabilities cannot be read still needs a name in the list.
template <std::size_t Size>
void nameByNumber(char (&name)[Size], const char* kind, std::uint16_t index)
{
    std::snprintf(name, Size, "%s %u", kind, static_cast<unsigned>(index) + 1);
}

} // namespace

std::uint16_t outputPortCount()
{
    return static_cast<std::uint16_t>(portlayer::midiOutGetNumDevs());
}

const char* outputPortName(std::uint16_t index)
{
    if (portlayer::midiOutGetDevCapsA(index, &g_outputCaps, sizeof g_outputCaps) != portlayer::MMSYSERR_NOERROR)
        nameByNumber(g_outputCaps.szPname, "MIDI Out", index);
    g_outputCaps.szPname[sizeof g_outputCaps.szPname - 1] = '\0';
    return g_outputCaps.szPname;
}

std::uint16_t inputPortCount()
{
    return static_cast<std::uint16_t>(portlayer::midiInGetNumDevs());
}

const char* inputPortName(std::uint16_t index)
{
    if (portlayer::midiInGetDevCapsA(index, &g_inputCaps, sizeof g_inputCaps) != portlayer::MMSYSERR_NOERROR)
        nameByNumber(g_inputCaps.szPname, "MIDI In", index);
    g_inputCaps.szPname[sizeof g_inputCaps.szPname - 1] = '\0';
    return g_inputCaps.szPname;
}
