#pragma once

// The procedures on the simulated MIDI backend, with a test view whose timer
// thread stands in for the dialog's timer 1: input and output 0 work,
// input and output 1 are busy (they do not open).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TickingView.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/ToneOutput.h"
#include "ports/layer/simulated/SimulatedBackend.h"

namespace ferrowick::testing {

using portlayer::simulated::PortSetup;
using portlayer::simulated::SimulatedBackend;

constexpr unsigned kGoodPort = 0;
constexpr unsigned kBrokenPort = 1;

inline std::vector<std::uint8_t> bytesOf(const EventList& events)
{
    std::vector<std::uint8_t> bytes;
    for (const midi::event& e : events)
        bytes.insert(bytes.end(), e.begin(), e.end());
    return bytes;
}

class ProceduresTest : public ::testing::Test {
protected:
    ProceduresTest() : backend(portlayer::simulated::install()), document(view), procedures(document, view, tones)
    {
        portlayer::simulated::Setup setup;
        setup.inputs = {PortSetup{"Simulated MIDI In"}, PortSetup{"Busy MIDI In", false}};
        setup.outputs = {PortSetup{"Simulated MIDI Out"}, PortSetup{"Busy MIDI Out", false}};
        backend.configure(setup);
        document.setPortCounts(2, 2);
        document.updateView(DocumentState::Empty);
        view.startTicking(procedures);
    }
    ~ProceduresTest() override { view.stopTicking(); }

    void load(const EventList& events)
    {
        view.onUi([&] {
            document.replaceEvents(EventList(events));
            document.setTitle("dump.mid");
            document.updateView(DocumentState::Loaded);
            return true;
        });
    }

    // Clicks a button as the UI thread does and waits for its worker's end.
    void run(void (DumpProcedures::*handler)())
    {
        view.onUi([&] {
            (procedures.*handler)();
            // The handler itself makes the document busy: no second click, no close.
            EXPECT_EQ(document.state(), DocumentState::Busy);
            EXPECT_FALSE(view.isEnabled(kReceiveButton));
            EXPECT_FALSE(view.isEnabled(kTransmitButton));
            return true;
        });
        waitForEnd();
    }

    void waitForEnd()
    {
        ASSERT_TRUE(view.waitUntil([&] { return document.state() != DocumentState::Busy; }));
        ASSERT_TRUE(view.waitUntil([&] { return !view.timerRunning; }, std::chrono::seconds(5)));
    }

    // Starts Receive and, once it waits for data, lets the instrument send `bytes`.
    void receive(std::vector<std::uint8_t> bytes)
    {
        view.onUi([&] {
            procedures.OnReceive();
            return true;
        });
        ASSERT_TRUE(view.waitUntil([&] {
            return std::find(view.statuses.begin(), view.statuses.end(), "waiting for sysex data...") !=
                   view.statuses.end();
        }));
        backend.inject(kGoodPort, std::move(bytes), portlayer::simulated::kWireBytesPerSecond * 4);
        waitForEnd();
    }

    std::vector<std::string> calls()
    {
        return view.onUi([&] { return view.calls; });
    }

    bool waitForStatus(const std::string& status)
    {
        return view.waitUntil(
            [&] { return std::find(view.statuses.begin(), view.statuses.end(), status) != view.statuses.end(); });
    }

    void startReceive()
    {
        view.onUi([&] {
            procedures.OnReceive();
            return true;
        });
    }

    void expectIncompleteDumpWarning(const std::string& part)
    {
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].icon, MessageIcon::Warning);
        EXPECT_NE(view.messages[0].text.find(part), std::string::npos) << view.messages[0].text;
        EXPECT_NE(view.messages[0].text.find("The dump is incomplete"), std::string::npos) << view.messages[0].text;
    }

    SimulatedBackend& backend;
    TickingView view;
    RecordingTones tones;
    DumpDocument document;
    DumpProcedures procedures;
};

} // namespace ferrowick::testing
