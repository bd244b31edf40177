/*
 * Moves a MIDI dump between a port and the document on a detached worker thread, so that the
 * window stays responsive. A reception collects events in a list of the worker's own and hands it
 * to the document once recording has ended; a transmission works on a copy of the document's
 * events. The worker steers the bar by storing a progress mode, which the timer handler reads at
 * its next tick. Both procedures finish in the same closing step, which shows the document at rest
 * again and reports the outcome. A stop request reaches only the transmission, through a flag and
 * a condition variable.
 */
#include "ferrowick/DumpProcedures.h"

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "dumps/BrelkinDumptype.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/ToneOutput.h"
#include "ferrowick/DumpView.h"
#include "ferrowick/ReceptionLosses.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/count_texts.h"
#include "ferrowick/window_texts.h"
#include "midi/byte_rules.h"
#include "ports/port_texts.h"
#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/ZKMidiInterfaceTransmitter.h"
#include "ports/port_lists.h"

namespace ferrowick {

namespace {
constexpr int kTimerPeriodMs = 40;
// At each tick the blinking bar flips between empty and full, so one whole blink takes 250 ms.
constexpr int kRecordingTimerPeriodMs = 125;
constexpr int kWaitingSteps = 250; // 250 ticks of 40 ms: 10 s
constexpr int kRecordingRange = 100;
constexpr int kTickToneHz = 250;
constexpr int kTickToneMs = 40;
// Added to the 40 ms tone, this makes a round of waitForData last about one second.
constexpr auto kTickPause = std::chrono::milliseconds(960);
constexpr int kClosingToneHz = 275;
constexpr int kClosingToneMs = 160;
// The same 40 ms as kTimerPeriodMs, in seconds. Change both together: the bar moves one step a
// tick, so otherwise it would fill before or after the estimated end.
constexpr double kStepSeconds = 0.04;
constexpr auto kBusyPoll = std::chrono::milliseconds(1);

} // namespace

double estimateDurationMs(const EventList& events, std::uint32_t bytesPerSecond)
{
    return TransmitSchedule(events, bytesPerSecond).totalMs();
}

std::uint16_t progressSteps(double durationMs)
{
    // Dividing by 0.04 and then by 1000 is dividing by 40 ms: 1330 ms gives 33.25, so 33 steps.
    // The detour through 64 bits matters because converting a double straight to a 16-bit type
    // that cannot hold it is undefined, while narrowing an unsigned integer is defined: 65,540
    // steps become 4.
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
{}

void DumpProcedures::OnReceive()
{
    // No stop flag is cleared here, since receiveProcedure never looks at it.
    startWorker(receiveThread);
}

void DumpProcedures::OnTransmit()
{
    if (!m_document.mayUse(IncompleteUse::Transmit))
        return; // not sent: the document holds only part of a file, and the user said no
    // Must happen before the worker starts: a request left over from an earlier run would end the
    // first pause at once, and nothing would be sent.
    m_stopRequested = false;
    m_transmitting = true;
    m_lastInstrumentCheck.clear();
    if (simulatedKorvelInstalled())
        forgetWhatSimulatedKorvelReceived();
    startWorker(transmitThread);
}

void DumpProcedures::OnStop()
{
    {
        // The flag is atomic, yet it is set under the mutex. Otherwise it could change just after
        // pauseUnlessStopped had tested it and before it slept; the notification would be missed
        // and the pause would run its full length.
        std::lock_guard lock(m_stopMutex);
        m_stopRequested = true;
    }
    m_stopWake.notify_all();
}

void DumpProcedures::startWorker(unsigned (*entry)(DumpProcedures*))
{
    m_document.updateView(DocumentState::Busy);
    // Leaves kStopTimer, the mode at rest, before the timer is armed. A tick that still found
    // kStopTimer would make OnTimer return false and end the timer before the worker had begun.
    m_progressMode = kHoldProgress;
    m_view.setTimerPeriod(kTimerPeriodMs);
    // Nothing joins this thread, so this object and the document, view and tone player it refers
    // to must outlive the procedure.
    std::thread(entry, this).detach();
}

bool DumpProcedures::OnTimer()
{
    switch (m_progressMode.load()) {
    case kStopTimer: return false;
    case kAdvanceProgress:
        m_view.setProgressPosition(m_view.progressPosition() + 1);
        // m_sending is false throughout a reception, which advances the bar in the same mode but
        // has no transmit figures to show.
        if (m_sending)
            m_view.showTransmitProgress(transmitProgress());
        break;
    case kBlinkProgress: m_view.setProgressPosition(m_view.progressPosition() == 0 ? kRecordingRange : 0); break;
    default: break;
    }
    return true;
}

std::uint64_t DumpProcedures::bytesReceived() const
{
    return m_liveReceiver != nullptr ? m_liveReceiver->bytesReceived() : 0;
}

TransmitProgress DumpProcedures::transmitProgress() const
{
    // Outside a transmission m_schedule may still hold the previous one, so zeros are returned
    // instead of old figures.
    if (!m_sending)
        return {};
    // The worker stores the start time as a bare tick count, which an atomic can carry between
    // threads; here it becomes a time point of the same clock again.
    const auto began = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_nextMessageBegan));
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    return m_schedule.progressAt(m_messagesSent, since);
}

// --- the procedures: worker lines, and onUi... steps on the user-interface thread ---

template <typename Work>
auto DumpProcedures::runOnUi(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    // A void step has no result to store, so it needs a branch of its own. Steps can capture the
    // worker's locals by reference because the view's runOnUi returns only when the work is done.
    if constexpr (std::is_void_v<Result>) {
        m_view.runOnUi(work);
    } else {
        // Created before the work runs and assigned inside it, so a step's result type must be
        // default constructible and assignable.
        Result result{};
        m_view.runOnUi([&] { result = work(); });
        return result;
    }
}

void DumpProcedures::receiveProcedure()
{
    onUiMarkBusy();
    const ChosenPort input = onUiBeginReceive();
    auto receiver = std::make_unique<ZKMidiInterfaceReceiver>(input.index);
    if (!receiver->isOpen()) {
        // The reason has to be fetched while the receiver still exists; the port is then let go
        // before the message box, which may stay open for long.
        const std::string reason = receiver->openFailureText();
        receiver.reset();
        endWithPortNotOpened("input", input.name, reason);
        return;
    }
    receiver->setQuietWindow(m_quietWindow);
    onUiWatchReceiver(receiver.get());

    // The receiver's callback thread appends to this list until waitRecordOff
    // has returned; the document gets it afterwards, on the UI thread.
    EventList recorded;
    onUiStatus("record On");
    // Recording starts before the status invites the user to send, so that the beginning of the
    // dump is not missed.
    receiver->recordOn(recorded);

    onUiStatus(kWaitingForDataStatus);
    m_progressMode = kAdvanceProgress;
    const bool dataCame = waitForData(*receiver);
    if (dataCame) {
        onUiStatus("recording...");
        m_progressMode = kBlinkProgress;
        onUiBlinkWhileRecording();
    }
    receiver->waitRecordOff(0);
    // Set before the bar is cleared in the next step. In the other order a blink tick in between
    // could fill the bar again.
    m_progressMode = kStopTimer;

    onUiRecordOff();
    // As the companion says it: how much came.
    std::string received = recorded.empty() ? std::string() : "Received " + messageCountText(recorded.size());
    // How the port recorded stays in the status line: a fast dump may have suffered from it.
    if (const std::string note = receiver->recordingNote(); !note.empty())
        received = received.empty() ? note : received + ". " + note;
    // The move comes after the count text was made, because `recorded` can no longer be relied on
    // for its size afterwards.
    onUiTakeRecording(std::move(recorded), dataCame);
    onUiReleaseReceiver();
    // Reads the loss figures and the failure text from the receiver, so it must come before the
    // reset; the closing messages are built from it.
    const Losses losses(*receiver);
    receiver.reset();
    // Whoever keeps this dump as a backup must know that it is not whole.
    if (!losses.portFailure.empty())
        onUiFinish(lostDataText(losses, m_quietWindow), MessageIcon::Error, received);
    else if (losses.any())
        onUiFinish(lostDataText(losses, m_quietWindow), MessageIcon::Warning, received);
    else
        onUiFinish({}, MessageIcon::Information, received);
}

void DumpProcedures::transmitProcedure()
{
    // Everything is sent from and done to this copy; the document keeps its bytes.
    EventList copy = onUiCopyEvents();
    onUiMarkBusy();
    onUiBeginTransmit();
    const TransmitChoices choices = onUiTransmitChoices();
    // The estimate knows the port: a simulated cable may be faster than MIDI.
    const std::uint32_t bytesPerSecond = portlayer::midiOutBytesPerSecond(choices.port.index);
    const double durationMs = estimateDurationMs(copy, bytesPerSecond);
    // Starts as a complete success with no messages counted; the branches below change `end` only
    // when something else happened.
    TransmitResult result{TransmitResult::End::Sent, 0, copy.size()};

    if (choices.channels.carriesChannel()) {
        onUiStatus("correct midi channel");
        writeMidiChannel(copy, choices.channels, choices.channel);
    }

    onUiInitializeTransmitter(progressSteps(durationMs));
    auto transmitter = std::make_unique<ZKMidiInterfaceTransmitter>(choices.port.index);
    if (!transmitter->isOpen()) {
        const std::string reason = transmitter->openFailureText();
        transmitter.reset();
        // Records the outcome and clears m_transmitting before the error box opens, so that the
        // view no longer sees a running transmission while the box is up.
        onUiEndTransmit({TransmitResult::End::PortNotOpened, 0, copy.size()});
        endWithPortNotOpened("output", choices.port.name, reason);
        return;
    }
    // An empty prompt skips the question and goes straight to sending. Asking happens with the
    // port already open, so a port that cannot be opened is reported without asking first.
    if (!choices.prompt.empty() && !onUiAskReady(choices.prompt)) {
        result.end = TransmitResult::End::NotSent;
    } else {
        onUiStartSending(TransmitSchedule(copy, bytesPerSecond));
        m_progressMode = kAdvanceProgress;
        transmitter->announceTotal(copy);
        result.messagesSent = sendUntilStopped(*transmitter, copy);
        // The last messages may still be going out after the loop ends, also after a stop. Waiting
        // here lets them finish before the outcome is judged and the port closed.
        while (transmitter->isBusy())
            std::this_thread::sleep_for(kBusyPoll);
        // Failure is tested first, because a failed port also leaves messages unsent and would
        // otherwise be reported as a stop by the user.
        if (transmitter->hasFailed())
            result.end = TransmitResult::End::Failed;
        else if (result.messagesSent < copy.size())
            result.end = TransmitResult::End::Stopped;
    }
    m_progressMode = kStopTimer;

    // A stopped transmission closes the port as a finished one does.
    onUiReleaseTransmitter();
    // Kept as a string because the transmitter is destroyed before the closing message is put
    // together.
    const std::string failure = transmitter->failureText();
    transmitter.reset();
    onUiEndTransmit(result);
    if (result.end == TransmitResult::End::Failed)
        onUiFinish(failure + "\nThe instrument did not get the whole dump: send it again.", MessageIcon::Error);
    else if (result.end == TransmitResult::End::Stopped)
        onUiFinish(stoppedText(result), MessageIcon::Warning);
    else if (result.end == TransmitResult::End::Sent && simulatedKorvelInstalled())
        onUiFinishWithInstrumentCheck(choices.channel);
    else if (result.end == TransmitResult::End::NotSent)
        onUiFinish({}, MessageIcon::Information, kNotSentStatus);
    else
        onUiFinish();
}

std::size_t DumpProcedures::sendUntilStopped(ZKMidiInterfaceTransmitter& transmitter, const EventList& events)
{
    std::size_t sent = 0;
    for (const midi::event& message : events) {
        // Taken before the pause, so the elapsed time that transmitProgress passes to the schedule
        // covers the pause as well as the sending.
        m_nextMessageBegan = std::chrono::steady_clock::now().time_since_epoch().count();
        if (!pauseUnlessStopped(std::chrono::seconds(message.offset())))
            break;
        // A port that went away or failed ends the transmission.
        if (!transmitter.sendMessage(message))
            break;
        // Counted only after sendMessage succeeded. With three messages and a stop during the
        // third one's pause, the count stays at 2, and 2 < 3 makes the result Stopped.
        m_messagesSent = ++sent;
    }
    return sent;
}

bool DumpProcedures::pauseUnlessStopped(std::chrono::milliseconds pause)
{
    std::unique_lock lock(m_stopMutex);
    // The predicate is tested before sleeping and decides the result, so even a pause of zero
    // notices an earlier stop request, and a spurious wake-up does not cut the pause short.
    return !m_stopWake.wait_for(lock, pause, [this] { return m_stopRequested.load(); });
}

bool DumpProcedures::waitForData(const ZKMidiInterfaceReceiver& receiver)
{
    int waited = 0;
    for (;;) {
        // Tested before the bar is read, so data that came during the last round still counts:
        // `waited` then keeps the earlier position, below 250.
        if (receiver.hasReceived() || receiver.hasFailed())
            break;
        // The bar itself is the clock: OnTimer moves it one step every 40 ms, and this loop only
        // reads it. Without a running timer in kAdvanceProgress mode the wait would have no time
        // limit.
        waited = onUiProgressPosition();
        if (waited >= kWaitingSteps)
            break;
        m_tones.playTone(kTickToneHz, kTickToneMs);
        std::this_thread::sleep_for(kTickPause);
    }
    m_tones.playTone(kClosingToneHz, kClosingToneMs);
    return waited < kWaitingSteps;
}

void DumpProcedures::endWithPortNotOpened(const std::string& kind, const std::string& portName,
                                          const std::string& reason)
{
    // The timer has been running since startWorker, in hold mode; this makes its next tick end it.
    m_progressMode = kStopTimer;
    onUiResetProgress();
    onUiFinish("The MIDI " + kind + " port \"" + portName + "\" could not be opened. " + reason, MessageIcon::Error);
}

void DumpProcedures::onUiMarkBusy()
{
    runOnUi([&] { m_document.updateView(DocumentState::Busy); });
}

void DumpProcedures::onUiStatus(const std::string& text)
{
    runOnUi([&] { m_view.setStatus(text); });
}

void DumpProcedures::onUiResetProgress()
{
    runOnUi([&] { m_view.setProgressPosition(0); });
}

DumpProcedures::ChosenPort DumpProcedures::onUiBeginReceive()
{
    return runOnUi([&] {
        m_view.setStatus("initialize receiver");
        m_view.setProgressRange(0, kWaitingSteps);
        m_view.setProgressPosition(0);
        m_view.showProgress(true);
        const auto port = static_cast<std::uint16_t>(m_view.selectedInputPort());
        return ChosenPort{port, inputPortName(port)};
    });
}

void DumpProcedures::onUiWatchReceiver(const ZKMidiInterfaceReceiver* receiver)
{
    runOnUi([&] { m_liveReceiver = receiver; });
}

int DumpProcedures::onUiProgressPosition()
{
    return runOnUi([&] { return m_view.progressPosition(); });
}

void DumpProcedures::onUiBlinkWhileRecording()
{
    runOnUi([&] {
        m_view.setProgressRange(0, kRecordingRange);
        m_view.setTimerPeriod(kRecordingTimerPeriodMs);
    });
}

void DumpProcedures::onUiRecordOff()
{
    runOnUi([&] {
        m_view.setStatus("record off");
        m_view.setProgressPosition(0);
    });
}

void DumpProcedures::onUiTakeRecording(EventList&& recorded, bool dataCame)
{
    runOnUi([&] {
        // The document takes the list even when the wait ran out and it is empty; only the
        // received texts depend on data having come.
        m_document.takeReceivedEvents(std::move(recorded));
        if (dataCame)
            m_document.setReceivedTexts();
    });
}

void DumpProcedures::onUiReleaseReceiver()
{
    runOnUi([&] {
        m_view.setStatus("release receiver");
        m_liveReceiver = nullptr;
    });
}

EventList DumpProcedures::onUiCopyEvents()
{
    // The lambda returns by value, so the copy is made on the user-interface thread, and the
    // worker never touches the document's own list.
    return runOnUi([&] { return m_document.events(); });
}

void DumpProcedures::onUiBeginTransmit()
{
    runOnUi([&] {
        m_view.setStatus("calculate duration");
        m_view.setProgressPosition(0);
        m_view.showProgress(true);
    });
}

DumpProcedures::TransmitChoices DumpProcedures::onUiTransmitChoices()
{
    return runOnUi([&] {
        TransmitChoices choices;
        choices.channels = m_document.dumptype().midiChannelRule();
        choices.prompt = std::string(m_document.dumptype().receptionPrompt());
        choices.channel = m_view.selectedChannel();
        choices.port.index = static_cast<std::uint16_t>(m_view.selectedOutputPort());
        choices.port.name = outputPortName(choices.port.index);
        return choices;
    });
}

void DumpProcedures::onUiInitializeTransmitter(std::uint16_t steps)
{
    runOnUi([&] {
        m_view.setStatus("initialize transmitter");
        m_view.setProgressRange(0, steps);
    });
}

bool DumpProcedures::onUiAskReady(const std::string& prompt)
{
    return runOnUi([&] { return m_view.askReady(prompt); });
}

void DumpProcedures::onUiStartSending(TransmitSchedule&& schedule)
{
    runOnUi([&] {
        m_view.setStatus("transmitting...");
        m_schedule = std::move(schedule);
        m_messagesSent = 0;
        // Gives the elapsed time a start before the first message is begun. All four values are
        // set in one step, so no tick can see the new schedule with an old count.
        m_nextMessageBegan = std::chrono::steady_clock::now().time_since_epoch().count();
        m_sending = true;
    });
}

void DumpProcedures::onUiEndTransmit(const TransmitResult& result)
{
    runOnUi([&] {
        m_lastTransmit = result;
        m_transmitting = false;
    });
}

void DumpProcedures::onUiReleaseTransmitter()
{
    runOnUi([&] {
        m_view.setStatus("release transmitter");
        m_view.setProgressPosition(0);
        // From here transmitProgress returns zeros and ticks stop reporting figures.
        m_sending = false;
    });
}

// The last steps of both procedures: empty status line, hidden bar, and the
// document shown as loaded or empty. A closing message is shown within the
// same request as the refresh, so that the dialog cannot close while this
// worker still needs it.
void DumpProcedures::onUiFinish(const std::string& message, MessageIcon icon, const std::string& status)
{
    runOnUi([&] {
        m_view.setStatus("");
        m_view.showProgress(false);
    });
    runOnUi([&] {
        // The status and the document are brought up to date before the modal box, so they are
        // already right behind it; procedureFinished follows once the box is closed.
        m_document.updateView(m_document.restingState());
        if (!status.empty())
            m_view.setStatus(status);
        if (!message.empty())
            m_view.showMessage(kApplicationCaption, message, icon);
        m_view.procedureFinished();
    });
}

void DumpProcedures::onUiFinishWithInstrumentCheck(int channel)
{
    InstrumentCheck check;
    runOnUi([&] {
        check = checkSimulatedKorvel(m_document, channel);
        m_lastInstrumentCheck = check.text;
    });
    // An empty message opens no box, so when every byte arrived only the status line tells of the
    // check, and the warning icon goes unused.
    onUiFinish(check.everyByte ? std::string() : check.text, MessageIcon::Warning, check.status);
}

} // namespace ferrowick
