// The layer's header contract on winmm, through the backend the programs
// install on Windows: the same table as on the simulated cables and ALSA.
// It needs a port that loops back; under Wine's own winmm that is the ALSA
// sequencer's Midi Through, which only the VM of tests/wine/run-wine-vm.sh
// has; over the winmm stand-in (tests/wine) its first cable.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "ports/layer/system_backend.h"
#include "ports/port_lists.h"
#include "tests/ports/header_contract.h"

namespace {

#ifndef LOOPING_PORT
#define LOOPING_PORT "Midi Through Port-0"
#endif
constexpr const char* kLoopingPort = LOOPING_PORT;

template <typename Count, typename Name>
std::optional<portlayer::UINT> portNamed(Count count, Name name)
{
    for (std::uint16_t index = 0; index < count(); ++index)
        if (std::strcmp(name(index), kLoopingPort) == 0)
            return index;
    return std::nullopt;
}

TEST(WinmmHeaderContract, IsKeptOnALoopingPort)
{
    ASSERT_TRUE(portlayer::installSystemBackend("winmm_header_contract_tests"));
    const auto out = portNamed(outputPortCount, outputPortName);
    const auto in = portNamed(inputPortCount, inputPortName);
    if (!out || !in)
        GTEST_SKIP() << "winmm shows no \"" << kLoopingPort
                     << "\" both ways here (Wine's winmm has ports only over an ALSA sequencer)";
    headercontract::expectCasesKept(*out, *in);
    headercontract::expectHeadersComeBackDone(*out, *in);
}

} // namespace
