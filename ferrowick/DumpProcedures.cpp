#include "ferrowick/DumpProcedures.h"

#include <chrono>
#include <memory>
#include <thread>

#include "dumps/BrelkinDumptype.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/ToneOutput.h"
#include "ferrowick/dump_view.h"
#include "midi/byte_rules.h"
#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/port_lists.h"

namespace ferrowick {

namespace {
constexpr int kTimerPeriodMs = 40;
constexpr int kRecordingTimerPeriodMs = 125;
constexpr int kWaitingSteps = 250;  // 250 ticks of 40 ms: 10 s
constexpr int kRecordingRange = 100;
constexpr int kTickToneHz = 250;
constexpr int kTickToneMs = 40;
constexpr auto kTickPause = std::chrono::milliseconds(960);
constexpr int kClosingToneHz = 275;
constexpr int kClosingToneMs = 160;
constexpr double kStepSeconds = 0.04;
constexpr auto kBusyPoll = std::chrono::milliseconds(1);

// 300 ms -> "0.3", 2000 ms -> "2".
std::string secondsText(std::chrono::milliseconds duration)
{
    std::string text = std::to_string(duration.count() / 1000);
    if (const auto fraction = duration.count() % 1000; fraction != 0) {
        std::string digits = std::to_string(1000 + fraction).substr(1);
        text += "." + digits.substr(0, digits.find_last_not_of('0') + 1);
    }
    return text;
}

// What the receiver found wrong with a reception.
struct Losses {
    std::uint64_t lostBytes = 0;  // thrown away, late data included
    bool inputLost = false;       // the port lost input: nobody knows how much
    bool lateData = false;        // data still came after the end was found
};

// The warning after a reception that did not keep everything that came.
std::string lostDataText(const Losses& losses, std::chrono::milliseconds quietWindow)
{
    std::string text;
    if (losses.lostBytes > 0)
        text = std::to_string(losses.lostBytes) +
               (losses.lostBytes == 1 ? " byte of the received data was lost" : " bytes of the received data were lost") +
               " (cut off, too long, without a start, or not a complete SysEx message).\n";
    if (losses.lateData)
        text += "Data still came after " + secondsText(quietWindow) +
                " s of silence had ended the reception: the instrument paused between its messages for longer "
                "than that.\n";
    if (losses.inputLost)
        text += "The MIDI input port reported that data was lost on the way in.\n";
    text += "The dump is incomplete: do not keep it as a backup. Receive it again";
    return text + (losses.lateData ? " with a longer silence (ferrowick-cli receive --silence SECONDS)." : ".");
}
} // namespace

double estimateDurationMs(const EventList& events)
{
    double duration = 0;
    for (const midi::event& e : events) {
        duration += e.m_offset * 1000;
        duration += static_cast<double>(e.size()) * midi::wireMillisecondsPerByte;
    }
    return duration;
}

std::uint16_t progressSteps(double durationMs)
{
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(durationMs / kStepSeconds / 1000));
}

void writeMidiChannel(EventList& events, const MidiChannelRule& rule, int channel)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        rule.setChannel(i, events[i], channel);
}

unsigned receiveThread(DumpProcedures* param)
{
    param->receiveProcedure();
    return 0;
}

unsigned transmitThread(DumpProcedures* param)
{
    param->transmitProcedure();
    return 0;
}

DumpProcedures::DumpProcedures(DumpDocument& document, DumpView& view, TonePlayer& tones)
    : m_document(document), m_view(view), m_tones(tones)
{
}

void DumpProcedures::OnReceive()
{
    m_document.updateView(kStateBusy);
    m_progressMode = kHoldProgress;
    m_view.setTimerPeriod(kTimerPeriodMs);
    std::thread(receiveThread, this).detach();
}

void DumpProcedures::OnTransmit()
{
    m_document.updateView(kStateBusy);
    m_progressMode = kHoldProgress;
    m_view.setTimerPeriod(kTimerPeriodMs);
    std::thread(transmitThread, this).detach();
}

bool DumpProcedures::OnTimer()
{
    switch (m_progressMode.load()) {
    case kStopTimer:
        return false;
    case kAdvanceProgress:
        m_view.setProgressPosition(m_view.progressPosition() + 1);
        break;
    case kBlinkProgress:
        m_view.setProgressPosition(m_view.progressPosition() == 0 ? kRecordingRange : 0);
        break;
    default:
        break;
    }
    return true;
}

std::uint64_t DumpProcedures::bytesReceived() const
{
    return m_liveReceiver != nullptr ? m_liveReceiver->bytesReceived() : 0;
}

void DumpProcedures::ui(const std::function<void()>& work)
{
    m_view.runOnUi(work);
}

void DumpProcedures::setStatus(const std::string& text)
{
    ui([&] { m_view.setStatus(text); });
}

// The last steps of both procedures: empty status line, hidden bar, and the
// document shown as loaded or empty. A closing message is shown within the
// same request as the refresh, so that the dialog cannot close while this
// worker still needs it.
void DumpProcedures::finish(const std::string& message, MessageIcon icon)
{
    ui([&] {
        m_view.setStatus("");
        m_view.showProgress(false);
    });
    ui([&] {
        m_document.updateView(m_document.m_events.empty() ? kStateEmpty : kStateLoaded);
        if (!message.empty())
            m_view.showMessage(kApplicationCaption, message, icon);
        m_view.procedureFinished();
    });
}

void DumpProcedures::endWithPortNotOpened(const std::string& kind, const std::string& portName)
{
    m_progressMode = kStopTimer;
    ui([&] { m_view.setProgressPosition(0); });
    finish("The MIDI " + kind + " port \"" + portName + "\" could not be opened.", MessageIcon::Error);
}

void DumpProcedures::receiveProcedure()
{
    ui([&] { m_document.updateView(kStateBusy); });
    int port = 0;
    std::string portName;
    ui([&] {
        m_view.setStatus("initialize receiver");
        m_view.setProgressRange(0, kWaitingSteps);
        m_view.setProgressPosition(0);
        m_view.showProgress(true);
        port = m_view.selectedInputPort();
        portName = inputPortName(static_cast<std::uint16_t>(port));
    });
    auto receiver = std::make_unique<ZKMidiInterfaceReceiver>(static_cast<std::uint16_t>(port));
    if (!receiver->isOpen()) {
        receiver.reset();
        endWithPortNotOpened("input", portName);
        return;
    }
    receiver->setQuietWindow(m_quietWindow);
    ui([&] { m_liveReceiver = receiver.get(); });

    // The receiver's callback thread appends to this list until waitRecordOff
    // has returned; the document gets it afterwards, on the UI thread.
    EventList recorded;
    setStatus("record On");
    receiver->recordOn(recorded);

    setStatus(kWaitingForDataStatus);
    m_progressMode = kAdvanceProgress;
    int waited = 0;
    for (;;) {
        if (receiver->hasReceived())
            break;
        ui([&] { waited = m_view.progressPosition(); });
        if (waited >= kWaitingSteps)
            break;
        m_tones.playTone(kTickToneHz, kTickToneMs);
        std::this_thread::sleep_for(kTickPause);
    }
    m_tones.playTone(kClosingToneHz, kClosingToneMs);

    const bool dataCame = waited < kWaitingSteps;
    if (dataCame) {
        setStatus("recording...");
        m_progressMode = kBlinkProgress;
        ui([&] {
            m_view.setProgressRange(0, kRecordingRange);
            m_view.setTimerPeriod(kRecordingTimerPeriodMs);
        });
    }
    receiver->waitRecordOff(0);
    m_progressMode = kStopTimer;

    ui([&] {
        m_view.setStatus("record off");
        m_view.setProgressPosition(0);
    });
    ui([&] {
        m_document.m_events = std::move(recorded);
        m_document.reclassify();
        if (dataCame) {
            m_document.m_trackName = kTrackNamePlaceholder;
            m_document.m_instrument = kInstrumentPlaceholder;
            m_document.m_title = kUntitledTitle;
        }
    });

    ui([&] {
        m_view.setStatus("release receiver");
        m_liveReceiver = nullptr;
    });
    const Losses losses{receiver->discardedBytes(), receiver->inputLost(), receiver->lateData()};
    receiver.reset();
    // Whoever keeps this dump as a backup must know that it is not whole.
    if (losses.lostBytes > 0 || losses.inputLost || losses.lateData)
        finish(lostDataText(losses, m_quietWindow), MessageIcon::Warning);
    else
        finish();
}

void DumpProcedures::transmitProcedure()
{
    EventList copy;
    ui([&] { copy = m_document.m_events; });
    ui([&] { m_document.updateView(kStateBusy); });
    ui([&] {
        m_view.setStatus("calculate duration");
        m_view.setProgressPosition(0);
        m_view.showProgress(true);
    });
    const double durationMs = estimateDurationMs(copy);

    MidiChannelRule channels;
    std::string prompt;
    int channel = 0;
    int port = 0;
    std::string portName;
    ui([&] {
        channels = m_document.m_dumptype->midiChannelRule();
        prompt = std::string(m_document.m_dumptype->receptionPrompt());
        channel = m_view.selectedChannel();
        port = m_view.selectedOutputPort();
        portName = outputPortName(static_cast<std::uint16_t>(port));
    });
    if (channels.carriesChannel()) {
        setStatus("correct midi channel");
        writeMidiChannel(copy, channels, channel);
    }

    ui([&] {
        m_view.setStatus("initialize transmitter");
        m_view.setProgressRange(0, progressSteps(durationMs));
    });
    auto transmitter = std::make_unique<ZKMidiInterfaceTransmitter>(static_cast<std::uint16_t>(port));
    if (!transmitter->isOpen()) {
        transmitter.reset();
        endWithPortNotOpened("output", portName);
        return;
    }
    if (!prompt.empty())
        ui([&] { m_view.showMessage("Ready?", prompt, MessageIcon::Information); });

    setStatus("transmitting...");
    m_progressMode = kAdvanceProgress;
    transmitter->sendEvents(copy);
    while (transmitter->isBusy())
        std::this_thread::sleep_for(kBusyPoll);
    m_progressMode = kStopTimer;

    ui([&] {
        m_view.setStatus("release transmitter");
        m_view.setProgressPosition(0);
    });
    transmitter.reset();
    finish();
}

} // namespace ferrowick
