// The simulated Korvel's check of a transmission. Its own process: the
// instrument is the backend.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dumps/SampleDump.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "tests/ferrowick/RecordingDumpView.h"

using namespace ferrowick;

namespace {

void transmit(const EventList& events)
{
    ZKMidiInterfaceTransmitter transmitter(0);
    ASSERT_TRUE(transmitter.isOpen());
    transmitter.sendEvents(events);
    // Polls for at most 1000 times 10 ms, about ten seconds, so a transmission that never ends
    // fails the test instead of hanging it.
    for (int i = 0; i < 1000 && transmitter.isBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(transmitter.isBusy());
}

// Works on its own copy, so the document's events keep their pauses while the copy is sent without
// any.
EventList withoutPauses(EventList events)
{
    for (midi::event& event : events)
        event.setOffset(0);
    return events;
}

} // namespace

TEST(SimulatedKorvel, SaysWhetherEveryByteOfTheDumpArrived)
{
    installSimulatedKorvel();
    ASSERT_TRUE(simulatedKorvelInstalled());
    ferrowick::testing::RecordingDumpView view;
    DumpDocument document(view);
    document.replaceEvents(dumps::sampleKorvelPresetDump());
    ASSERT_TRUE(document.dumptype().hasMidiChannel());

    // Channel 12 written into every message, as Transmit writes it.
    EventList sent = withoutPauses(document.events());
    // Channels count from 0 in the byte, so channel 12 is 0x0B, the same 11 that is passed to the
    // check below. Only the copy is changed; the document keeps its own channel bytes.
    for (midi::event& event : sent)
        event[4] = 0x0B;
    transmit(sent);
    InstrumentCheck check = checkSimulatedKorvel(document, 11);
    EXPECT_TRUE(check.everyByte) << check.text;
    EXPECT_EQ(check.status, "Simulated Korvel: every byte received");
    EXPECT_EQ(check.text, "The simulated Korvel received every byte (4 messages, 284 bytes).");

    // The last message never went; then one that went with a wrong channel.
    forgetWhatSimulatedKorvelReceived();
    // The earlier complete transmission has to be forgotten first, or its four messages could hide
    // the gap. Leaving out the last of four makes message 3 the missing one.
    transmit(EventList(sent.begin(), sent.end() - 1));
    check = checkSimulatedKorvel(document, 11);
    EXPECT_FALSE(check.everyByte);
    EXPECT_EQ(check.status, "Simulated Korvel: bytes missing");
    EXPECT_EQ(check.text,
              "The simulated Korvel did not receive every byte: message 3 is in the dump only (the dump "
              "holds 4 messages, what it received 3 messages).");

    transmit(sent);
    // The messages went out with 0x0B, but the check is asked for channel value 10. The first
    // difference is therefore at byte 4 of message 0, with 0x0a expected.
    check = checkSimulatedKorvel(document, 10);
    EXPECT_FALSE(check.everyByte);
    EXPECT_EQ(check.text,
              "The simulated Korvel did not receive every byte: message 0, byte 4: 0x0a in the dump, 0x0b "
              "in what it received.");
}
