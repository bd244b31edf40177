// Ferrowick's receive and transmit procedures against the real ALSA in the
// VM, driven by a test view: amidi plays the instrument on the raw side of
// the VirMIDI ports.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../ferrowick_procedures/TickingView.h"
#include "../ferrowick_qt/SampleDump.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpProcedures.h"
#include "vm_helpers.h"

namespace ferrowick {
namespace {

using namespace std::chrono_literals;
using testing::RecordingTones;
using testing::TickingView;

// Puts the messages one after another without their times, both to write the .syx file for amidi
// and to compare with what it captures.
std::vector<std::uint8_t> bytesOf(const EventList& events)
{
    std::vector<std::uint8_t> bytes;
    for (const midi::event& e : events)
        bytes.insert(bytes.end(), e.begin(), e.end());
    return bytes;
}

// Runs the procedures on a view that ticks while the test waits. Handlers and changes to the
// document go through view.onUi, and the tests then wait on the document's state or the view's
// statuses.
class FerrowickVm : public ::testing::Test {
protected:
    FerrowickVm() : document(view), procedures(document, view, tones)
    {
        // The port counts and the Empty state are set before the ticking starts, so the procedures
        // meet a complete document from the first tick.
        document.setPortCounts(inputPortCount(), outputPortCount());
        document.updateView(DocumentState::Empty);
        view.startTicking(procedures);
    }
    // Ticking stops before the members are destroyed; otherwise a tick could reach procedures that
    // no longer exist.
    ~FerrowickVm() override { view.stopTicking(); }

    void click(void (DumpProcedures::*handler)())
    {
        view.onUi([&] {
            (procedures.*handler)();
            return true;
        });
    }
    // Waits at most 60 s for the document to leave Busy. A timeout fails the test but ends only
    // this helper, so the checks after it still run.
    void waitForEnd()
    {
        ASSERT_TRUE(view.waitUntil([&] { return document.state() != DocumentState::Busy; }, 60s));
    }

    // The order matters: members are built from top to bottom, document needs view, and procedures
    // needs all three before it.
    TickingView view;
    RecordingTones tones;
    DumpDocument document;
    DumpProcedures procedures;
};

TEST_F(FerrowickVm, ADumpSentIntoAVirmidiPortIsReceivedClassifiedAndSaved)
{
    const auto port = vmtest::findInputPort(vmtest::kVirmidi1);
    ASSERT_TRUE(port);
    const std::string device = vmtest::rawDeviceOf(vmtest::kVirmidi1);
    ASSERT_FALSE(device.empty());
    view.inputPort = *port;
    const EventList dump = brelkinDump(kKorvel, 20, 1500);
    const std::string syx = vmtest::tempPath("korvel.syx");
    vmtest::writeFile(syx, bytesOf(dump));

    click(&DumpProcedures::OnReceive);
    // amidi must not play until the procedure says it is waiting, or the start of the dump could
    // be lost.
    ASSERT_TRUE(
        view.waitUntil([&] { return !view.statuses.empty() && view.statuses.back() == "waiting for sysex data..."; }));
    vmtest::runCommand("amidi -p " + device + " -s " + syx);
    waitForEnd();

    EXPECT_EQ(document.events(), dump);
    EXPECT_EQ(view.dumpType, "Korvel Presets");
    EXPECT_EQ(view.caption(), "*untitled.mid"); // received, not saved yet
    EXPECT_TRUE(view.messages.empty());
    const std::string saved = vmtest::tempPath("received.mid");
    ASSERT_TRUE(view.onUi([&] { return document.saveDumpFile(saved); }));

    // A second view and document make sure that the messages and the type come from the saved
    // file, not from what was received.
    TickingView otherView;
    DumpDocument reopened(otherView);
    ASSERT_TRUE(reopened.openDumpFile(saved));
    // Asserted, since the loop below uses the dump's indexes on the reopened list.
    ASSERT_EQ(reopened.events().size(), dump.size());
    // Compares bytes only, so the times given by the file play no part.
    for (std::size_t i = 0; i < dump.size(); ++i)
        EXPECT_EQ(std::vector<std::uint8_t>(reopened.events()[i].begin(), reopened.events()[i].end()),
                  std::vector<std::uint8_t>(dump[i].begin(), dump[i].end()))
            << i;
    EXPECT_EQ(otherView.dumpType, "Korvel Presets");
}

TEST_F(FerrowickVm, ATransmittedDumpReachesAVirmidiPortWithTheChosenChannel)
{
    const auto port = vmtest::findOutputPort(vmtest::kVirmidi0);
    ASSERT_TRUE(port);
    const std::string device = vmtest::rawDeviceOf(vmtest::kVirmidi0);
    ASSERT_FALSE(device.empty());
    const EventList dump = brelkinDump(kTundrix, 4, 400, 0x40);
    view.onUi([&] {
        // Hands over a copy, as `dump` is still needed for the expected bytes and the last
        // comparison.
        document.replaceEvents(EventList(dump));
        document.updateView(DocumentState::Loaded);
        return true;
    });
    view.outputPort = *port;
    view.channel = 9; // "10"

    // -d prints the bytes as hex text, which hexBytes turns back into numbers, and -t 3 ends amidi
    // after 3 seconds of silence.
    vmtest::BackgroundCommand capture("amidi -p " + device + " -d -t 3", "ferrowick-sent.txt");
    ASSERT_TRUE(vmtest::waitForRawDeviceOpen(device, capture.pid())) << "amidi did not open " << device;
    click(&DumpProcedures::OnTransmit);
    waitForEnd();
    const std::vector<std::uint8_t> captured = vmtest::hexBytes(capture.finish(10s));

    std::vector<std::uint8_t> expected;
    // Opening the output sends All Notes Off on the 16 channels and once more on channel 0, ahead
    // of the dump.
    for (unsigned channel : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 0u})
        expected.insert(expected.end(), {static_cast<std::uint8_t>(0xB0 | channel), 0x7B, 0x00});
    // Each message is copied, so `dump` keeps its 0x40 for the check on the document below.
    for (midi::event e : dump) {
        e[4] = 0x49; // (0x40 & 0xF0) | 9
        expected.insert(expected.end(), e.begin(), e.end());
    }
    EXPECT_EQ(captured, expected);
    // The chosen channel goes only into the bytes sent; the document's own messages stay as they
    // were loaded.
    EXPECT_EQ(document.events(), dump);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].caption, "Ready?");
}

} // namespace
} // namespace ferrowick
