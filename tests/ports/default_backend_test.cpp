// A process that installs no backend: the first operation chooses the one
// with no ports, for good (the programs install the system's at start-up).

#include <gtest/gtest.h>

#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/layer/port_layer.h"
#include "ports/layer/simulated/SimulatedBackend.h"

using namespace portlayer;

TEST(DefaultBackend, IsChosenAtTheFirstOperationForGood)
{
    const UINT outputs = midiOutGetNumDevs();
    Backend& chosen = activeBackend();
    EXPECT_FALSE(installBackend(std::make_unique<simulated::SimulatedBackend>()));
    EXPECT_EQ(&activeBackend(), &chosen);
    EXPECT_EQ(midiOutGetNumDevs(), outputs);

    // A port past the end does not open, and the receiver says so.
    HMIDIOUT out = reinterpret_cast<HMIDIOUT>(1);
    EXPECT_NE(midiOutOpen(&out, outputs, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(out, nullptr);
    ZKMidiInterfaceReceiver receiver(static_cast<std::uint16_t>(midiInGetNumDevs()));
    EXPECT_FALSE(receiver.isOpen());
}
