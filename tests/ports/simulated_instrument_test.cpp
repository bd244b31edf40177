// The simulated instrument behind the simulated ports, through the real
// receiver and transmitter. Its own process: the instrument is the backend.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/layer/simulated/SimulatedInstrument.h"
#include "ports/port_lists.h"

using namespace std::chrono_literals;
using portlayer::simulated::SimulatedInstrument;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Bytes kFirst{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};
const Bytes kSecond{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0xF7};
constexpr auto kDelay = 400ms;

SimulatedInstrument& instrument()
{
    static SimulatedInstrument* const installed = [] {
        Bytes dump = kFirst;
        dump.insert(dump.end(), kSecond.begin(), kSecond.end());
        auto owned = std::make_unique<SimulatedInstrument>(dump, kDelay);
        SimulatedInstrument* raw = owned.get();
        if (!portlayer::installBackend(std::move(owned)))
            std::abort();
        return raw;
    }();
    return *installed;
}

midi::event eventOf(const Bytes& bytes)
{
    midi::event event;
    event.assign(bytes.begin(), bytes.end());
    return event;
}

} // namespace

TEST(SimulatedInstrument, SitsBehindTheLoopbacksPorts)
{
    instrument();
    ASSERT_EQ(inputPortCount(), 1);
    ASSERT_EQ(outputPortCount(), 1);
    EXPECT_STREQ(inputPortName(0), "Simulated MIDI In");
    EXPECT_STREQ(outputPortName(0), "Simulated MIDI Out");
}

// As a user starts the dump on the instrument once Receive is pressed: not
// before input starts, and then after the delay.
TEST(SimulatedInstrument, SendsItsDumpAWhileAfterInputStarts)
{
    instrument();
    EventList events;
    ZKMidiInterfaceReceiver receiver(0);
    ASSERT_TRUE(receiver.isOpen());
    std::this_thread::sleep_for(kDelay + 200ms); // an open port that is not started gets nothing
    EXPECT_FALSE(receiver.hasReceived());

    receiver.recordOn(events); // starts input after its 600 ms pause
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kDelay / 2);
    EXPECT_FALSE(receiver.hasReceived());
    ASSERT_TRUE(receiver.waitRecordOff(5));
    EXPECT_GE(std::chrono::steady_clock::now() - started, kDelay);
    EXPECT_EQ(events, (EventList{eventOf(kFirst), eventOf(kSecond)}));
}

TEST(SimulatedInstrument, KeepsTheSysExThatReachesItUntilTaken)
{
    instrument().takeReceived();
    {
        ZKMidiInterfaceTransmitter transmitter(0); // sends All Notes Off first, which is not SysEx
        ASSERT_TRUE(transmitter.isOpen());
        transmitter.sendEvents(EventList{eventOf(kSecond), eventOf(kFirst)});
        for (int i = 0; i < 500 && transmitter.isBusy(); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(transmitter.isBusy());
    }
    EXPECT_EQ(instrument().takeReceived(), (std::vector<Bytes>{kSecond, kFirst}));
    EXPECT_TRUE(instrument().takeReceived().empty());
}
