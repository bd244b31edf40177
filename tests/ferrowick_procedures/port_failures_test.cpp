// The procedures when a port goes away during the transfer: the window says
// so with the error icon, and says how far the transfer got.

#include <gtest/gtest.h>

#include <string>

#include "../ferrowick_qt/SampleDump.h"
#include "ProceduresFixture.h"

namespace ferrowick {
namespace {

using namespace ferrowick::testing;

class PortFailureTest : public ProceduresTest {
protected:
    // Input and output 0 as in the fixture, but going away after `after` bytes.
    void unplugAfter(std::uint64_t outputAfter, std::uint64_t inputAfter)
    {
        portlayer::simulated::Setup setup;
        setup.inputs = {PortSetup{"Simulated MIDI In"}};
        setup.outputs = {PortSetup{"Simulated MIDI Out"}};
        setup.inputs[0].removedAfter = inputAfter;
        setup.outputs[0].removedAfter = outputAfter;
        backend.configure(setup);
    }

    void expectOneError(const std::string& part)
    {
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].icon, MessageIcon::Error);
        EXPECT_NE(view.messages[0].text.find(part), std::string::npos) << view.messages[0].text;
    }
};

// A hardware port held by another program records through the sequencer,
// where a fast dump may lose bytes: the status line keeps saying so.
TEST_F(PortFailureTest, ReceiveKeepsThePortsRecordingNoteInTheStatusLine)
{
    const std::string note = "Its input goes through the ALSA sequencer: a fast dump may be lost.";
    portlayer::simulated::Setup setup;
    setup.inputs = {PortSetup{"Simulated MIDI In"}};
    setup.outputs = {PortSetup{"Simulated MIDI Out"}};
    setup.inputs[0].recordingNote = note;
    backend.configure(setup);
    receive(bytesOf(korvelPresetDump(2)));

    ASSERT_FALSE(view.statuses.empty());
    EXPECT_EQ(view.statuses.back(), "Received 2 messages. " + note);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(PortFailureTest, TransmitToAPortThatGoesAwaySaysHowManyBytesWentOut)
{
    const EventList dump = korvelPresetDump(3, 100);
    load(dump);
    unplugAfter(150, portlayer::simulated::kNeverRemoved);
    run(&DumpProcedures::OnTransmit);

    ASSERT_FALSE(view.messages.empty()); // after the "Ready?" box
    const auto& last = view.messages.back();
    EXPECT_EQ(last.icon, MessageIcon::Error);
    EXPECT_NE(last.text.find("The output port went away after 150 of 300 bytes."), std::string::npos) << last.text;
    EXPECT_EQ(document.events(), dump);
    EXPECT_EQ(document.state(), DocumentState::Loaded);
    EXPECT_FALSE(view.progressVisible);
}

TEST_F(PortFailureTest, ReceiveFromAPortThatGoesAwayKeepsTheWholeMessagesAndSaysSo)
{
    const EventList dump = korvelPresetDump(3, 100);
    unplugAfter(portlayer::simulated::kNeverRemoved, 150);
    receive(bytesOf(dump));

    EXPECT_EQ(document.events(), EventList{dump[0]});
    expectOneError("The input port went away after 150 bytes had come in.");
    EXPECT_NE(view.messages[0].text.find("The dump is incomplete"), std::string::npos) << view.messages[0].text;
}

// The port leaves before the instrument starts: the wait for data ends at
// once instead of running its ten seconds.
TEST_F(PortFailureTest, ReceiveFromAPortThatGoesAwayBeforeTheDumpEndsTheWait)
{
    unplugAfter(portlayer::simulated::kNeverRemoved, 0);
    receive(bytesOf(korvelPresetDump(1, 100)));

    EXPECT_TRUE(document.events().empty());
    expectOneError("The input port went away before any data came in.");
    const auto played = tones.tones();
    EXPECT_EQ(std::count(played.begin(), played.end(), std::pair<int, int>{250, 40}), 1) << "one tick, then the end";
}

} // namespace
} // namespace ferrowick
