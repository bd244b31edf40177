/*
 * Checks the port layer's MIDI calls against a simulated loopback: which calls are refused, with
 * which result code, and that a refused call leaves the caller's header untouched. The tests that
 * make MIDI calls install the loopback first, so that port 0 exists in both directions. The header
 * contract itself comes from a shared header and is run here at two rates. The last test checks
 * that the backend in use cannot be replaced.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ports/layer/port_layer.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "tests/ports/header_contract.h"

using namespace portlayer;

namespace {

// Pairs a call, bound to its arguments, with its name, so that a failure in the loop tells which
// one it was.
struct LayerCall {
    std::string name;
    std::function<MMRESULT()> call;
};

} // namespace

// Calls on a port that did not open must fail in the layer, without effect.
TEST(PortLayer, NullHandlesAreRefused)
{
    // With a loopback in place there are ports to use, so a refusal comes from the null handle and
    // not from a lack of ports.
    simulated::installLoopback();
    MIDIHDR header;
    std::uint8_t byte = 0xF0;
    header.lpData = &byte;
    header.dwBufferLength = 1;
    const std::vector<LayerCall> calls = {
        {"midiOutShortMsg", [] { return midiOutShortMsg(nullptr, 0x7BB0); }},
        {"midiOutPrepareHeader", [&] { return midiOutPrepareHeader(nullptr, &header, MIDIHDR_SIZE); }},
        {"midiOutLongMsg", [&] { return midiOutLongMsg(nullptr, &header, MIDIHDR_SIZE); }},
        {"midiOutUnprepareHeader", [&] { return midiOutUnprepareHeader(nullptr, &header, MIDIHDR_SIZE); }},
        {"midiOutClose", [] { return midiOutClose(nullptr); }},
        {"midiInPrepareHeader", [&] { return midiInPrepareHeader(nullptr, &header, MIDIHDR_SIZE); }},
        {"midiInAddBuffer", [&] { return midiInAddBuffer(nullptr, &header, MIDIHDR_SIZE); }},
        {"midiInStart", [] { return midiInStart(nullptr); }},
        {"midiInReset", [] { return midiInReset(nullptr); }},
        {"midiInUnprepareHeader", [&] { return midiInUnprepareHeader(nullptr, &header, MIDIHDR_SIZE); }},
        {"midiInClose", [] { return midiInClose(nullptr); }},
    };
    for (const LayerCall& entry : calls)
        EXPECT_EQ(entry.call(), MMSYSERR_INVALHANDLE) << entry.name;
    // The lambdas share this one header by reference, so a flag left set by the calls would show
    // here.
    EXPECT_EQ(header.dwFlags, 0u);
}

TEST(PortLayer, HeaderOfAnotherSizeIsRefused)
{
    simulated::installLoopback();
    HMIDIOUT out = nullptr;
    HMIDIIN in = nullptr;
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInOpen(&in, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::uint8_t bytes[4] = {0xF0, 1, 2, 0xF7};
    MIDIHDR header;
    header.lpData = bytes;
    header.dwBufferLength = sizeof bytes;

    // The size must match exactly: zero, one byte short and one byte over all fail. The header is
    // still unprepared here, so midiOutLongMsg has to report the size before the missing
    // preparation.
    for (UINT size : {0u, MIDIHDR_SIZE - 1, MIDIHDR_SIZE + 1}) {
        EXPECT_EQ(midiOutPrepareHeader(out, &header, size), MMSYSERR_INVALPARAM) << size;
        EXPECT_EQ(midiOutLongMsg(out, &header, size), MMSYSERR_INVALPARAM) << size;
        EXPECT_EQ(midiInPrepareHeader(in, &header, size), MMSYSERR_INVALPARAM) << size;
        EXPECT_EQ(midiInAddBuffer(in, &header, size), MMSYSERR_INVALPARAM) << size;
    }
    EXPECT_EQ(header.dwFlags, 0u);
    // The same header passes with the right size, which shows that the size alone caused the
    // refusals above.
    EXPECT_EQ(midiOutPrepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);

    MIDIOUTCAPSA outCaps;
    EXPECT_EQ(midiOutGetDevCapsA(0, &outCaps, sizeof outCaps - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutGetDevCapsA(0, nullptr, sizeof outCaps), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutOpen(nullptr, 0, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    midiOutClose(out);
    midiInClose(in);
}

// The header contract on the simulated cables, instant and at the wire
// rate; the VM runs the same on ALSA.
TEST(PortLayer, HeaderContractIsKept)
{
    for (std::uint32_t rate : {simulated::kInstant, simulated::kWireBytesPerSecond}) {
        simulated::installLoopback(rate);
        SCOPED_TRACE(rate);
        headercontract::expectCasesKept(0, 0);
        headercontract::expectHeadersComeBackDone(0, 0);
    }
}

TEST(PortLayer, BackendIsChosenOnce)
{
    simulated::SimulatedBackend& installed = simulated::install();
    EXPECT_EQ(&activeBackend(), &installed);
    // The second backend is turned down, and comparing addresses shows that the first is still the
    // active object.
    EXPECT_FALSE(installBackend(std::make_unique<simulated::SimulatedBackend>()));
    EXPECT_EQ(&activeBackend(), &installed);
}
