// The one debug channel: silent unless switched on, and never written on a
// MIDI callback thread, with a whole send and receive over the simulated
// cable as the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "diagnostics/DebugChannel.h"
#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "tests/diagnostics/DebugCapture.h"

namespace {

using namespace portlayer::simulated;

void setVariable(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value); // an empty value removes it
#else
    ::setenv(name, value, 1);
#endif
}

// Sends one message over a loopback into a receiver, as both programs do.
void sendAndReceiveOnce()
{
    installLoopback(kInstant);
    EventList recorded;
    ZKMidiInterfaceReceiver receiver(0);
    receiver.recordOn(recorded);
    {
        ZKMidiInterfaceTransmitter transmitter(0);
        std::vector<std::uint8_t> message(100, 0x11);
        message.front() = 0xF0;
        message.back() = 0xF7;
        ASSERT_TRUE(transmitter.sendMessage(buffer(message.begin(), message.end())));
    }
    ASSERT_TRUE(receiver.waitRecordOff(0));
    ASSERT_EQ(recorded.size(), 1u);
}

TEST(DebugChannel, WritesNothingUnlessSwitchedOn)
{
    ::testing::internal::CaptureStderr();
    sendAndReceiveOnce();
    diagnostics::flushDebug();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(diagnostics::debugChannel().take(), "");
}

TEST(DebugChannel, SwitchedOnTheTextsAppearWrittenByTheCallersThreadsOnly)
{
    diagnostics::testing::DebugCapture debug;
    sendAndReceiveOnce();
    diagnostics::flushDebug();
    const std::string text = debug.take();
    for (const char* part : {"MIM_OPEN:\n", "MIM_LONGDATA:\n\t\t\trecordedBytes: 100\n", "\t\t\tno add!\n",
                             "\t\t\tMidiCompletion - MOM_DONE:\n", "MIM_CLOSE:\n"})
        EXPECT_NE(text.find(part), std::string::npos) << "missing " << part << " in\n" << text;
    // The callbacks ran on the backend's thread; only this one wrote.
    EXPECT_EQ(debug.writers(), std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(DebugChannel, TheWindowsSwitchItOnByTheirEnvironmentVariable)
{
    struct Case {
        const char* value;
        bool on;
    };
    for (const Case c : {Case{"1", true}, Case{"yes", true}, Case{"0", false}, Case{"", false}}) {
        diagnostics::debugChannel().enable(false);
        setVariable("LOOPWARDEN_DEBUG", c.value);
        EXPECT_EQ(diagnostics::enableFromEnvironment("LOOPWARDEN_DEBUG"), c.on) << c.value;
        EXPECT_EQ(diagnostics::debugChannel().enabled(), c.on) << c.value;
    }
    setVariable("LOOPWARDEN_DEBUG", "");
    diagnostics::debugChannel().enable(false);
}

} // namespace
