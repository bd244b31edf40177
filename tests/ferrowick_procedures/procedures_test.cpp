// The receive and transmit procedures on the simulated MIDI backend, with a
// test view whose timer thread stands in for the dialog's timer 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "../ferrowick_qt/SampleDump.h"
#include "ProceduresFixture.h"

namespace ferrowick {
namespace {

using namespace ferrowick::testing;

EventList withPause(EventList events, std::uint16_t seconds)
{
    for (midi::event& e : events)
        e.m_offset = seconds;
    return events;
}

midi::event eventOf(std::vector<std::uint8_t> bytes)
{
    return midi::event(bytes.begin(), bytes.end());
}

// --- the estimate and the channel rewrite ---

TEST(TransmitEstimate, CountsPausesAndWireTime)
{
    struct Case {
        EventList events;
        double durationMs;
        std::uint16_t steps;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {withPause(korvelPresetDump(1, 1000), 2), 2320, 58},
        {withPause(korvelPresetDump(3, 125), 0), 120, 3},
        // 2,700 s is 67,500 steps of 40 ms: the 16-bit range wraps round.
        {withPause(korvelPresetDump(1, 10), 2700), 2700003.2, static_cast<std::uint16_t>(67500 - 65536)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(estimateDurationMs(c.events), c.durationMs, 1e-6);
        EXPECT_EQ(progressSteps(estimateDurationMs(c.events)), c.steps);
    }
}

TEST(MidiChannel, OnlyTheLowNibbleOfByteFourChanges)
{
    EventList events = {eventOf({0xF0, 0x31, 0x00, 0x59, 0x20, 0x11, 0xF7}),
                        eventOf({0xF0, 0x31, 0x00, 0x59, 0x7F, 0xF7}), eventOf({0xF0, 0x31, 0x00, 0xF7}),
                        eventOf({0xF0, 0x31, 0x00, 0x59, 0xF7})};
    writeMidiChannel(events, MidiChannelRule(true, false), 9); // channel "10"
    EXPECT_EQ(events[0], eventOf({0xF0, 0x31, 0x00, 0x59, 0x29, 0x11, 0xF7}));
    EXPECT_EQ(events[1], eventOf({0xF0, 0x31, 0x00, 0x59, 0x79, 0xF7}));
    EXPECT_EQ(events[2], eventOf({0xF0, 0x31, 0x00, 0xF7}));       // too short: untouched
    EXPECT_EQ(events[3], eventOf({0xF0, 0x31, 0x00, 0x59, 0xF7})); // byte 4 is the F7: untouched
}

#ifndef _WIN32
TEST(AlsaTonePlayer, KeepsTheToneLengthWithOrWithoutADevice)
{
    // "null" takes the samples at once; "default" has no card on a build
    // machine without sound support, where the tone is a silent wait.
    for (const char* device : {"null", "default"}) {
        AlsaTonePlayer tones(device);
        for (int durationMs : {40, 160}) {
            const auto start = std::chrono::steady_clock::now();
            tones.playTone(250, durationMs);
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(durationMs)) << device;
        }
        if (std::string(device) == "null") {
            EXPECT_TRUE(tones.hasDevice()); // the samples went through ALSA
        }
    }
}
#else
TEST(BeepTonePlayer, KeepsTheToneLength)
{
    // Wine's Beep returns at once; Windows' blocks for the tone.
    BeepTonePlayer tones;
    for (int durationMs : {40, 160}) {
        const auto start = std::chrono::steady_clock::now();
        tones.playTone(250, durationMs);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(durationMs));
    }
}
#endif

// --- the procedures ---

using Statuses = std::vector<std::string>;

TEST_F(ProceduresTest, ReceiveRecordsAndClassifiesADump)
{
    const EventList dump = korvelPresetDump(5);
    receive(bytesOf(dump));

    EXPECT_EQ(document.events(), dump);
    EXPECT_EQ(view.dumpType, "Korvel Presets");
    EXPECT_EQ(view.trackName, "trackname");
    EXPECT_EQ(view.instrument, "instrument");
    EXPECT_EQ(document.title(), "untitled.mid");
    EXPECT_EQ(view.caption(), "*untitled.mid"); // never saved yet
    EXPECT_EQ(document.state(), DocumentState::Loaded);
    EXPECT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(view.statuses, (Statuses{"initialize receiver", "record On", "waiting for sysex data...", "recording...",
                                       "record off", "release receiver", "", "Received 5 messages"}));
    EXPECT_FALSE(view.progressVisible);
    EXPECT_EQ(view.progress, 0);
    EXPECT_EQ(view.timerPeriods, (std::vector<int>{40, 125}));
    // While recording the bar blinks full and empty; it ends empty.
    EXPECT_NE(std::find(view.positions.begin(), view.positions.end(), 100), view.positions.end());
    EXPECT_EQ(view.positions.back(), 0);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(tones.tones().back(), (std::pair<int, int>{275, 160}));
    EXPECT_EQ(procedures.progressMode(), kStopTimer);
}

TEST_F(ProceduresTest, ReceiveOfNothingWaitsTenSecondsWithTicksAndEndsEmpty)
{
    const auto start = std::chrono::steady_clock::now();
    run(&DumpProcedures::OnReceive);

    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
    EXPECT_TRUE(document.events().empty());
    EXPECT_EQ(document.state(), DocumentState::Empty);
    EXPECT_EQ(view.caption(), "empty.mid");
    EXPECT_EQ(view.trackName, "");
    EXPECT_EQ(view.statuses, (Statuses{"initialize receiver", "record On", "waiting for sysex data...", "record off",
                                       "release receiver", ""}));
    const auto played = tones.tones();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), (std::pair<int, int>{275, 160}));
    const auto ticks = std::count(played.begin(), played.end(), std::pair<int, int>{250, 40});
    EXPECT_GE(ticks, 8);
    EXPECT_LE(ticks, 11);
    EXPECT_EQ(view.timerPeriods, (std::vector<int>{40}));
    // The timer filled the bar one step a tick up to 250, which ended the wait;
    // "record off" empties it.
    std::vector<int> filling(251);
    std::iota(filling.begin(), filling.end(), 0);
    ASSERT_GE(view.positions.size(), filling.size());
    EXPECT_TRUE(std::equal(filling.begin(), filling.end(), view.positions.begin()));
    EXPECT_EQ(view.positions.back(), 0);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(ProceduresTest, ReceiveWarnsHowManyBytesWereLost)
{
    // One whole message, then one that the instrument never finishes: the
    // reset at the end of the recording cuts it.
    const EventList dump = korvelPresetDump(2);
    std::vector<std::uint8_t> bytes = bytesOf(dump);
    const std::vector<std::uint8_t> unfinished = {0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x02};
    bytes.insert(bytes.end(), unfinished.begin(), unfinished.end());
    receive(bytes);

    EXPECT_EQ(document.events(), dump); // the whole messages are kept
    EXPECT_EQ(document.state(), DocumentState::Loaded);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Warning);
    EXPECT_NE(view.messages[0].text.find("7 bytes"), std::string::npos) << view.messages[0].text;
    // The warning follows the normal end: the document is shown first.
    const auto allCalls = calls();
    ASSERT_GE(allCalls.size(), 3u);
    EXPECT_EQ(allCalls.back(), "showMessage");
    EXPECT_EQ(allCalls[allCalls.size() - 2], "setStatus:Received 2 messages");
    EXPECT_EQ(allCalls[allCalls.size() - 3], "showEvents");
}

// The instrument pauses for longer than the silence that ends a reception:
// what it sends after the pause is lost, and the user is told.
TEST_F(ProceduresTest, ReceiveWarnsWhenDataCameAfterTheEnd)
{
    procedures.setQuietWindow(std::chrono::seconds(1));
    const EventList first = korvelPresetDump(2, 200);
    startReceive();
    ASSERT_TRUE(waitForStatus(kWaitingForDataStatus));
    backend.inject(kGoodPort, bytesOf(first));
    ASSERT_TRUE(waitForStatus("recording..."));
    // The end is found one quiet second after "recording..."; the watch
    // goes on for a pause and another second after that.
    std::this_thread::sleep_for(std::chrono::milliseconds(1650));
    backend.inject(kGoodPort, bytesOf(korvelPresetDump(1, 200)));
    waitForEnd();

    EXPECT_EQ(document.events(), first);
    expectIncompleteDumpWarning("200 bytes of the received data were lost");
    expectIncompleteDumpWarning("Data still came after 1 s of silence had ended the reception");
}

// The instrument was already sending when input started: the first
// message's start is gone, and its tail counts as lost.
TEST_F(ProceduresTest, ReceiveWarnsWhenTheDumpBeganBeforeInputStarted)
{
    const EventList dump = korvelPresetDump(2, 4000); // 1.3 s a message on the wire
    startReceive();
    ASSERT_TRUE(waitForStatus("record On")); // input starts 600 ms later
    backend.inject(kGoodPort, bytesOf(dump), portlayer::simulated::kWireBytesPerSecond);
    waitForEnd();

    EXPECT_EQ(document.events(), EventList{dump[1]});
    ASSERT_FALSE(view.messages.empty());
    const std::string& text = view.messages[0].text;
    const std::size_t lost = std::stoul(text);
    EXPECT_GT(lost, 0u);
    EXPECT_LT(lost, 4000u);
    expectIncompleteDumpWarning("bytes of the received data were lost");
}

TEST_F(ProceduresTest, ReceiveFromAPortThatDoesNotOpenEndsAtOnceWithAnError)
{
    view.inputPort = kBrokenPort;
    const auto start = std::chrono::steady_clock::now();
    run(&DumpProcedures::OnReceive);

    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)); // no 10 s wait
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Error);
    EXPECT_NE(view.messages[0].text.find("\"Busy MIDI In\" could not be opened"), std::string::npos)
        << view.messages[0].text;
    EXPECT_TRUE(tones.tones().empty());
    EXPECT_EQ(document.state(), DocumentState::Empty);
    EXPECT_EQ(view.statuses.back(), "");
    EXPECT_FALSE(view.progressVisible);
}

struct TransmitCase {
    const char* what;
    EventList dump;
    int channel;
    EventList sent;
    bool correctsChannel;
    bool asksReady;
};

EventList withByte4(EventList events, std::uint8_t value)
{
    for (midi::event& e : events)
        e[4] = value;
    return events;
}

void PrintTo(const TransmitCase& c, std::ostream* os)
{
    *os << c.what;
}

class TransmitTest : public ProceduresTest, public ::testing::WithParamInterface<TransmitCase> {};

TEST_P(TransmitTest, SendsACopyWithTheChosenChannel)
{
    const TransmitCase& c = GetParam();
    load(c.dump);
    view.channel = c.channel;
    run(&DumpProcedures::OnTransmit);

    EXPECT_EQ(document.events(), c.dump); // the document keeps its bytes
    EXPECT_EQ(document.state(), DocumentState::Loaded);
    const EventList& expected = c.sent;
    std::vector<std::vector<std::uint8_t>> sysex;
    for (const auto& message : backend.sentMessages(kGoodPort))
        if (!message.empty() && message[0] == 0xF0)
            sysex.push_back(message);
    ASSERT_EQ(sysex.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sysex[i], std::vector<std::uint8_t>(expected[i].begin(), expected[i].end())) << i;

    Statuses statuses = {"calculate duration"};
    if (c.correctsChannel)
        statuses.push_back("correct midi channel");
    statuses.insert(statuses.end(), {"initialize transmitter", "transmitting...", "release transmitter", ""});
    EXPECT_EQ(view.statuses, statuses);
    EXPECT_EQ(view.progressHigh, progressSteps(estimateDurationMs(c.dump)));
    EXPECT_FALSE(view.progressVisible);
    if (c.asksReady) {
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].caption, "Ready?");
        EXPECT_EQ(view.messages[0].icon, MessageIcon::Information);
        EXPECT_EQ(view.messages[0].text, std::string(document.dumptype().receptionPrompt()));
        // Asked once the port is open, before the first byte goes out.
        const auto at = [&](const std::string& call) {
            return std::find(view.calls.begin(), view.calls.end(), call) - view.calls.begin();
        };
        EXPECT_LT(at("setStatus:initialize transmitter"), at("showMessage"));
        EXPECT_LT(at("showMessage"), at("setStatus:transmitting..."));
    } else {
        EXPECT_TRUE(view.messages.empty());
    }
}

const midi::event kBankMessage = eventOf({0xF0, 0x31, 0x0D, 0x00, 0x25, 0x01, 0xF7});
const midi::event kKorvelPreset = eventOf({0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x02, 0xF7});
const midi::event kFiveBytes = eventOf({0xF0, 0x31, 0x00, 0x59, 0xF7});

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Dumps, TransmitTest,
    ::testing::Values(
        TransmitCase{"KorvelChannel10", brelkinDump(kKorvel, 3, 40, 0x40), 9,
                     withByte4(brelkinDump(kKorvel, 3, 40, 0x40), 0x49), true, true},
        TransmitCase{"OmbrelHasNoChannel",
                     {eventOf({0xF0, 0x31, 0x00, 0x55, 0x20, 0x01, 0xF7})},
                     9,
                     {eventOf({0xF0, 0x31, 0x00, 0x55, 0x20, 0x01, 0xF7})},
                     false,
                     true},
        // The first message names the bank: it goes out byte for byte as received.
        TransmitCase{"SoundbankWithoutPrompt",
                     {kBankMessage, eventOf({0xF0, 0x31, 0x00, 0x59, 0x25, 0x02, 0xF7})},
                     15,
                     {kBankMessage, eventOf({0xF0, 0x31, 0x00, 0x59, 0x2F, 0x02, 0xF7})},
                     true,
                     false},
        // Byte 4 of a five-byte message is its F7: it must still end the message.
        TransmitCase{"FiveByteMessageKeepsItsEnd",
                     {kKorvelPreset, kFiveBytes, kKorvelPreset},
                     9,
                     {withByte4({kKorvelPreset}, 0x09)[0], kFiveBytes, withByte4({kKorvelPreset}, 0x09)[0]},
                     true,
                     true}),
    [](const ::testing::TestParamInfo<TransmitCase>& info) { return std::string(info.param.what); });
// clang-format on

TEST_F(ProceduresTest, TransmitToAPortThatDoesNotOpenEndsWithAnErrorAndSendsNothing)
{
    load(korvelPresetDump(2));
    view.outputPort = kBrokenPort;
    run(&DumpProcedures::OnTransmit);

    ASSERT_EQ(view.messages.size(), 1u); // no "Ready?" box before it
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Error);
    EXPECT_NE(view.messages[0].text.find("\"Busy MIDI Out\" could not be opened"), std::string::npos)
        << view.messages[0].text;
    EXPECT_TRUE(backend.sentBytes(kBrokenPort).empty());
    EXPECT_EQ(std::find(view.statuses.begin(), view.statuses.end(), "transmitting..."), view.statuses.end());
    EXPECT_EQ(document.state(), DocumentState::Loaded);
    EXPECT_FALSE(view.progressVisible);
}

} // namespace
} // namespace ferrowick
