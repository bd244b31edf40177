// Stopping a transmission, the time left, and the estimate that knows the
// output port's rate: the transmit procedure on simulated cables.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../ferrowick_qt/SampleDump.h"
#include "TickingView.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpProcedures.h"
#include "ferrowick/TransmitSchedule.h"
#include "ports/layer/port_layer.h"
#include "ports/layer/simulated/SimulatedBackend.h"

namespace ferrowick {
namespace {

using namespace std::chrono_literals;
using portlayer::simulated::Cable;
using portlayer::simulated::kInstant;
using portlayer::simulated::kWireBytesPerSecond;
using portlayer::simulated::PortSetup;
using End = TransmitResult::End;

// A message of `length` bytes after a pause of `pauseSeconds`.
midi::event message(std::size_t length, std::uint16_t pauseSeconds, std::uint8_t fill = 0x11)
{
    // Taking the event from korvelPresetDump keeps a valid header and the closing F7, so the
    // procedures treat it as a preset dump.
    midi::event event = korvelPresetDump(1, length)[0];
    // Only bytes 6 up to the one before the F7 change, so length must be at least 7. The fill must
    // stay below 0x80 to remain sysex data; different fills let a test tell messages of one length
    // apart.
    std::fill(event.begin() + 6, event.end() - 1, fill);
    event.m_offset = pauseSeconds;
    return event;
}

// --- the schedule: figures from the estimate ---

TEST(TransmitSchedule, ProgressAndTimeLeftFollowTheMessagesThatWent)
{
    // 2 s pause and 1,000 bytes (320 ms), then 3,125 bytes (1 s): 3,320 ms in all.
    const TransmitSchedule schedule({message(1000, 2), message(3125, 0)}, kWireBytesPerSecond);
    struct Case {
        // Messages already gone, then the time since the next one's slot began. The slot starts
        // with the pause, not with the first byte.
        std::size_t sent;
        std::chrono::milliseconds sinceNextBegan;
        int percent;
        int secondsLeft;
    };
    // Percent rounds down and seconds round up. At 1,000 ms, 1,000 of 3,320 is 30.1%, shown as 30,
    // and the 2.32 s left show as 3. With one message sent, 2,320 + 500 = 2,820 ms gives 84.9%,
    // shown as 84, and half a second shows as 1.
    const Case cases[] = {
        {0, 0ms, 0, 4},      {0, 1000ms, 30, 3},
        {0, 9000ms, 69, 1}, // a late message holds the figures at its estimated end
        {1, 500ms, 84, 1},   {2, 0ms, 100, 0},
        {2, 5000ms, 100, 0},
    };
    for (const Case& c : cases) {
        const TransmitProgress progress = schedule.progressAt(c.sent, c.sinceNextBegan);
        EXPECT_EQ(progress.percent, c.percent) << c.sent << " after " << c.sinceNextBegan.count();
        EXPECT_EQ(progress.secondsLeft, c.secondsLeft) << c.sent << " after " << c.sinceNextBegan.count();
        EXPECT_EQ(progress.messagesSent, c.sent);
        EXPECT_EQ(progress.messageCount, 2u);
    }
}

TEST(TransmitSchedule, EstimateCountsBytesAtThePortsRate)
{
    const EventList dump = {message(1000, 2), message(3125, 0)};
    EXPECT_NEAR(estimateDurationMs(dump), 3320, 1e-6);
    // Four times the wire's rate is 12,500 bytes a second, or 0.08 ms a byte: 4,125 bytes take 330
    // ms. The 2,000 ms pause does not shrink with the rate.
    EXPECT_NEAR(estimateDurationMs(dump, kWireBytesPerSecond * 4), 2000 + 4125 * 0.08, 1e-6);
    // At kInstant the bytes cost no time, so only the pause is left.
    EXPECT_NEAR(estimateDurationMs(dump, kInstant), 2000, 1e-6);
}

TEST(TransmitSchedule, TextsForTheViews)
{
    // A part that is zero is dropped, except when the whole duration is zero: 60 gives "1 min",
    // but 0 still gives "0 s".
    const std::pair<int, const char*> durations[] = {{0, "0 s"}, {59, "59 s"}, {60, "1 min"}, {125, "2 min 5 s"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(durationText(seconds), text);
    EXPECT_EQ(progressText({1, 3, 45, 12}), "45%, about 12 s left");
    // The noun follows the total, not the number sent: 0 of 1 is "message", 2 of 3 is "messages".
    EXPECT_EQ(stoppedText({End::Stopped, 0, 1}),
              "Stopped after 0 of 1 message: the instrument has received only part of the dump.");
    EXPECT_EQ(stoppedText({End::Stopped, 2, 3}),
              "Stopped after 2 of 3 messages: the instrument has received only part of the dump.");
}

// --- the procedure ---

constexpr unsigned kWirePort = 0;
// The port constants are indexes into setup.outputs in the fixture, so the order there must match.
constexpr unsigned kFastPort = 1;
constexpr unsigned kOpenEndPort = 2; // no cable: takes bytes at once

// A test view that remembers the figures it was given and answers the
// "Ready?" box as the test says.
class StopView : public testing::TickingView {
public:
    // Prompts are kept apart from messages, so a test can count the boxes shown at the end without
    // the "Ready?" box among them. Returning false cancels the transmission.
    bool askReady(const std::string& prompt) override
    {
        readyPrompts.push_back(prompt);
        return answerReady;
    }
    void showTransmitProgress(const TransmitProgress& progress) override { shownProgress.push_back(progress); }

    // Set this before startTransmit; the procedure asks during the transmission.
    bool answerReady = true;
    std::vector<std::string> readyPrompts;
    std::vector<TransmitProgress> shownProgress;
};

class TransmitStopTest : public ::testing::Test {
protected:
    TransmitStopTest() : backend(portlayer::simulated::install()), document(view), procedures(document, view, tones)
    {
        portlayer::simulated::Setup setup;
        setup.inputs = {PortSetup{"Wire In"}, PortSetup{"Fast In"}};
        setup.outputs = {PortSetup{"Wire Out"}, PortSetup{"Fast Out"}, PortSetup{"Open End"}};
        // The fast cable carries 12,500 bytes a second. Output 2 is left out on purpose, which
        // makes it the open end.
        setup.cables = {Cable{kWirePort, 0, kWireBytesPerSecond, {}}, Cable{kFastPort, 1, kWireBytesPerSecond * 4, {}}};
        backend.configure(setup);
        document.setPortCounts(2, 3);
        document.updateView(DocumentState::Empty);
        // Ticking starts last, because the timer thread calls into procedures as soon as a
        // transmission sets the timer.
        view.startTicking(procedures);
    }
    // The thread must end here: members are destroyed in reverse order, so procedures is gone
    // before the view's own destructor would join the ticker.
    ~TransmitStopTest() override { view.stopTicking(); }

    // Loads a copy of the dump and starts sending it, all as one piece of UI work. It returns
    // while the transmission still runs, so follow it with waitForEnd.
    void startTransmit(const EventList& dump, unsigned port)
    {
        view.onUi([&] {
            document.replaceEvents(EventList(dump));
            document.setTitle("dump.mid");
            document.updateView(DocumentState::Loaded);
            view.outputPort = static_cast<int>(port);
            procedures.OnTransmit();
            // onUi stores the result of its work, so the lambda has to return something; the value
            // is not used here.
            return procedures.isTransmitting();
        });
    }
    bool waitForEnd()
    {
        // Both conditions are needed: the document must have left Busy and the last tick must have
        // stopped the timer, or a late tick could still change the view. False means 60 seconds
        // passed.
        return view.waitUntil([&] { return document.state() != DocumentState::Busy && !view.timerRunning; });
    }
    // Keeps only messages that start with F0, since the procedure also sends short channel
    // messages to the port.
    std::vector<std::vector<std::uint8_t>> sysexSent(unsigned port)
    {
        std::vector<std::vector<std::uint8_t>> sysex;
        for (auto& sent : backend.sentMessages(port))
            if (!sent.empty() && sent[0] == 0xF0)
                sysex.push_back(sent);
        return sysex;
    }

    // Declaration order matters: document is built on view, and procedures on document, view and
    // tones, so those come first.
    portlayer::simulated::SimulatedBackend& backend;
    StopView view;
    testing::RecordingTones tones;
    DumpDocument document;
    DumpProcedures procedures;
};

std::vector<std::uint8_t> bytesOf(const midi::event& event)
{
    return {event.begin(), event.end()};
}

TEST_F(TransmitStopTest, StopEndsAfterTheMessageOnTheWireAndCutsTheNextPause)
{
    // One second of bytes, then a pause far longer than any wait here.
    const EventList dump = {message(3125, 0, 0x21), message(100, 600, 0x22), message(100, 0, 0x23)};
    startTransmit(dump, kWirePort);
    // The first message is on its way out: part of it has left the port.
    const std::size_t allNotesOff = 17 * 3;
    // sentBytes counts the all-notes-off bytes too, 17 × 3 = 51. More than 151 bytes therefore
    // means over 100 bytes of the first message are out, with most of its second on the wire still
    // to come.
    ASSERT_TRUE(view.waitUntil([&] { return backend.sentBytes(kWirePort).size() > allNotesOff + 100; }));
    const TransmitProgress during = view.onUi([&] { return procedures.transmitProgress(); });
    EXPECT_EQ(during.messageCount, 3u);
    // A message counts as sent only once it is out whole.
    EXPECT_EQ(during.messagesSent, 0u);
    EXPECT_GE(during.secondsLeft, 600); // the pause ahead counts
    EXPECT_LT(during.percent, 100);
    view.onUi([&] {
        procedures.OnStop();
        return true;
    });
    // The wait gives up after 60 s, so passing it also proves that the 600 s pause was cut short.
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(sysexSent(kWirePort),
              std::vector<std::vector<std::uint8_t>>{bytesOf(dump[0])}); // whole, and nothing after it
    const TransmitResult result = view.onUi([&] { return procedures.lastTransmit(); });
    EXPECT_EQ(result.end, End::Stopped);
    EXPECT_EQ(result.messagesSent, 1u);
    EXPECT_EQ(result.messageCount, 3u);
    EXPECT_FALSE(view.onUi([&] { return procedures.isTransmitting(); }));
    // The stop warning is the only box here.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(view.messages[0].text, stoppedText(result));
    // The port is released and closed as after every transmission.
    EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), "release transmitter"), view.statuses.end());
    EXPECT_EQ(document.state(), DocumentState::Loaded);
    EXPECT_FALSE(view.shownProgress.empty());
}

TEST_F(TransmitStopTest, StopBeforeTheFirstMessageSendsNothing)
{
    startTransmit({message(100, 0), message(100, 0)}, kWirePort);
    view.onUi([&] {
        procedures.OnStop(); // while the port still opens
        return true;
    });
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(sysexSent(kWirePort).empty());
    const TransmitResult result = view.onUi([&] { return procedures.lastTransmit(); });
    EXPECT_EQ(result.end, End::Stopped);
    EXPECT_EQ(result.messagesSent, 0u);
}

TEST_F(TransmitStopTest, AStopFromAnEarlierTransmissionDoesNotStopTheNext)
{
    const EventList dump = {message(100, 0), message(100, 0)};
    // Nothing is being sent yet, so this request must not linger: both messages of the next dump
    // still go out.
    procedures.OnStop();
    startTransmit(dump, kFastPort);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sysexSent(kFastPort).size(), 2u);
    EXPECT_EQ(view.onUi([&] { return procedures.lastTransmit(); }).end, End::Sent);
}

TEST_F(TransmitStopTest, CancelledReadyBoxSendsNothingAndSaysNothing)
{
    view.answerReady = false;
    startTransmit({message(100, 0)}, kWirePort);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view.readyPrompts.size(), 1u);
    EXPECT_TRUE(sysexSent(kWirePort).empty());
    EXPECT_TRUE(view.messages.empty());
    const TransmitResult result = view.onUi([&] { return procedures.lastTransmit(); });
    // Cancelling ends as NotSent, not Stopped, so no warning about a partly received dump appears.
    EXPECT_EQ(result.end, End::NotSent);
    EXPECT_EQ(result.messagesSent, 0u);
    EXPECT_EQ(std::find(view.statuses.begin(), view.statuses.end(), "transmitting..."), view.statuses.end());
}

TEST_F(TransmitStopTest, TheBarAndTheTimeLeftKnowThePortsRate)
{
    struct Case {
        unsigned port;
        std::uint32_t bytesPerSecond;
    };
    const Case cases[] = {{kWirePort, kWireBytesPerSecond}, {kFastPort, kWireBytesPerSecond * 4}, {kOpenEndPort, 0}};
    // 6,250 bytes: 2 s on a MIDI cable.
    const EventList dump = {message(6250, 0)};
    // The cases share one fixture, so each transmission must end before the next starts;
    // progressHigh and lastTransmit then belong to this case. On the wire 6,250 bytes take 2,000
    // ms, which is 50 steps of 40 ms.
    for (const Case& c : cases) {
        EXPECT_EQ(portlayer::midiOutBytesPerSecond(c.port), c.bytesPerSecond);
        startTransmit(dump, c.port);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(view.progressHigh, progressSteps(estimateDurationMs(dump, c.bytesPerSecond))) << c.port;
        EXPECT_EQ(view.onUi([&] { return procedures.lastTransmit(); }).end, End::Sent);
    }
    // A port that does not exist differs from one without a cable, which reports 0.
    EXPECT_EQ(portlayer::midiOutBytesPerSecond(99), kWireBytesPerSecond); // no such port: the wire's rate
}

} // namespace
} // namespace ferrowick
