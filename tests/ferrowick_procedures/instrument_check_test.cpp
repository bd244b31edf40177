// The transmit procedure ends a transmission to the simulated Korvel with
// its check, whichever view runs it. Its own process: the instrument is the
// backend.

#include <gtest/gtest.h>

#include <algorithm>

#include "TickingView.h"
#include "dumps/SampleDump.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ports/port_lists.h"

namespace ferrowick {
namespace {

TEST(InstrumentCheck, TransmitEndsWithWhatTheSimulatedKorvelReceived)
{
    installSimulatedKorvel();
    testing::TickingView view;
    testing::RecordingTones tones;
    DumpDocument document(view);
    DumpProcedures procedures(document, view, tones);
    view.startTicking(procedures);
    view.onUi([&] {
        document.setPortCounts(inputPortCount(), outputPortCount());
        document.replaceEvents(dumps::sampleKorvelPresetDump());
        document.setTitle("korvel.mid");
        document.updateView(DocumentState::Loaded);
        view.channel = 4;
        procedures.OnTransmit();
        return true;
    });
    ASSERT_TRUE(view.waitUntil([&] { return document.state() != DocumentState::Busy && !view.timerRunning; }));
    view.stopTicking();

    ASSERT_FALSE(view.statuses.empty());
    EXPECT_EQ(view.statuses.back(), "Simulated Korvel: every byte received");
    EXPECT_TRUE(std::none_of(view.messages.begin(), view.messages.end(),
                             [](const auto& message) { return message.icon == MessageIcon::Warning; }));
}

} // namespace
} // namespace ferrowick
