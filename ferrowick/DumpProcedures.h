#pragma once

// Ferrowick's two long operations: receive a dump from a MIDI input port into
// the document, and transmit the document's dump to a MIDI output port with
// the chosen MIDI channel. Each runs on a worker thread that a button handler
// starts; the user-interface thread follows it with timer 1 and the shared
// progress mode.
//
// Threads: OnReceive, OnTransmit and OnTimer run on the user-interface thread.
// receiveProcedure and transmitProcedure run on the worker and reach the view
// and the document only through DumpView::runOnUi, in their onUi... steps.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "dumps/MidiChannelRule.h"
#include "ferrowick/DumpView.h"
#include "ferrowick/TransmitSchedule.h"
#include "midi/byte_rules.h"
#include "midi/event.h"
#include "ports/ZKMidiInterfaceReceiver.h"

class ZKMidiInterfaceTransmitter;

namespace ferrowick {

// The receive procedure's status while it waits for the instrument: input
// has started, the user may start the dump.
constexpr const char* kWaitingForDataStatus = "waiting for sysex data...";

class DumpDocument;
class TonePlayer;

// What timer 1 does at each tick.
enum ProgressMode : std::int32_t {
    kStopTimer = -1,
    kHoldProgress = 0,
    kAdvanceProgress = 1,
    kBlinkProgress = 2,
};

class DumpProcedures {
public:
    DumpProcedures(DumpDocument& document, DumpView& view, TonePlayer& tones);

    // Button handlers: mark the document busy at once (so no second worker
    // can start and the dialog cannot close before the worker's first
    // step), arm timer 1 at 40 ms and start the worker.
    void OnReceive();
    void OnTransmit();

    // The Stop button: a running transmission ends after the message that is
    // going out (at once during a pause), and closes the port as at every
    // end. Any thread may call it, a terminal's interrupt watch too.
    void OnStop();

    // One tick of timer 1. Returns false when the timer is to be stopped.
    bool OnTimer();

    void receiveProcedure();
    void transmitProcedure();

    std::int32_t progressMode() const { return m_progressMode.load(); }

    // The silence that ends a reception (the receiver's quiet window); set
    // it before Receive. Instruments that pause between their messages for
    // longer need more.
    void setQuietWindow(std::chrono::milliseconds window) { m_quietWindow = window; }

    // Bytes taken in so far by the receiver of a running receive, 0 when none
    // runs: for a progress display. User-interface thread only.
    std::uint64_t bytesReceived() const;

    // From OnTransmit until the transmission's last step: the time for a
    // Stop button. User-interface thread only.
    bool isTransmitting() const { return m_transmitting; }
    // How far the running transmission has come (all zero before its first
    // message). User-interface thread only.
    TransmitProgress transmitProgress() const;
    // How the last transmission ended. User-interface thread, once it has.
    const TransmitResult& lastTransmit() const { return m_lastTransmit; }
    // What the simulated Korvel made of the last transmission that reached
    // its end; empty otherwise. User-interface thread.
    const std::string& lastInstrumentCheck() const { return m_lastInstrumentCheck; }

private:
    // A port as chosen in the dialog: its position and, for messages, its name.
    struct ChosenPort {
        std::uint16_t index = 0;
        std::string name;
    };
    // What a transmission takes from the document and the dialog.
    struct TransmitChoices {
        MidiChannelRule channels;
        std::string prompt; // the "Ready?" box's text; empty: no box
        int channel = 0;
        ChosenPort port;
    };

    void startWorker(unsigned (*entry)(DumpProcedures*));

    // The procedures' steps. Those named onUi... do all their work on the
    // user-interface thread, through DumpView::runOnUi, while the worker
    // waits; all others run on the worker. The procedures themselves are a
    // list of such steps.
    template <typename Work>
    auto runOnUi(Work work);
    void onUiMarkBusy();
    void onUiStatus(const std::string& text);
    void onUiResetProgress();
    ChosenPort onUiBeginReceive();
    void onUiWatchReceiver(const ZKMidiInterfaceReceiver* receiver);
    int onUiProgressPosition();
    void onUiBlinkWhileRecording();
    void onUiRecordOff();
    void onUiTakeRecording(EventList&& recorded, bool dataCame);
    void onUiReleaseReceiver();
    EventList onUiCopyEvents();
    void onUiBeginTransmit();
    TransmitChoices onUiTransmitChoices();
    void onUiInitializeTransmitter(std::uint16_t steps);
    bool onUiAskReady(const std::string& prompt);
    void onUiStartSending(TransmitSchedule&& schedule);
    void onUiEndTransmit(const TransmitResult& result);
    void onUiReleaseTransmitter();
    // `status` stays on the status line afterwards.
    void onUiFinish(const std::string& message = {}, MessageIcon icon = MessageIcon::Information,
                    const std::string& status = {});
    // After a transmission to the simulated Korvel, whether it received
    // every byte: on the status line, and a warning box when not.
    void onUiFinishWithInstrumentCheck(int channel);

    // Worker steps.
    // Ticks once a second until data comes or the bar is full (about 10 s),
    // then sounds the closing tone; true when data came.
    bool waitForData(const ZKMidiInterfaceReceiver& receiver);
    // `reason`: the port layer's sentence for the failed open.
    void endWithPortNotOpened(const std::string& kind, const std::string& portName, const std::string& reason);
    // Sends every message after its pause until a stop request; returns the
    // number of messages that went out.
    std::size_t sendUntilStopped(ZKMidiInterfaceTransmitter& transmitter, const EventList& events);
    // False when a stop request ends the pause, or came before it.
    bool pauseUnlessStopped(std::chrono::milliseconds pause);

    DumpDocument& m_document;
    DumpView& m_view;
    TonePlayer& m_tones;
    std::atomic<std::int32_t> m_progressMode{kStopTimer};
    std::chrono::milliseconds m_quietWindow = ZKMidiInterfaceReceiver::kDefaultQuietWindow;
    // Set and cleared on the user-interface thread, so bytesReceived never
    // meets a receiver that is being deleted.
    const ZKMidiInterfaceReceiver* m_liveReceiver = nullptr;

    // Stop requests: set from any thread, reset by OnTransmit.
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    // Written by the worker while it sends, read by transmitProgress.
    std::atomic<std::size_t> m_messagesSent{0};
    std::atomic<std::chrono::steady_clock::rep> m_nextMessageBegan{0};
    // User-interface thread only.
    bool m_transmitting = false;
    bool m_sending = false;
    TransmitSchedule m_schedule;
    TransmitResult m_lastTransmit;
    std::string m_lastInstrumentCheck;
};

// Thread entry functions: run the procedure on `param` and return 0.
unsigned receiveThread(DumpProcedures* param);
unsigned transmitThread(DumpProcedures* param);

// The transmit estimate: each event's pause (1000 ms a second) plus its bytes
// at the output port's rate (0.32 ms a byte on a MIDI cable; 0 bytes a second
// for a port that takes them at once).
double estimateDurationMs(const EventList& events, std::uint32_t bytesPerSecond = midi::kWireBytesPerSecond);
// Timer steps of 40 ms in `durationMs`, fraction dropped, as a 16-bit number
// (so an estimate beyond 65,535 steps wraps round).
std::uint16_t progressSteps(double durationMs);
// Transmit's step "correct midi channel": writes channel index `channel` (0
// for "1" up to 15 for "16") into the messages that `rule` says hold one.
void writeMidiChannel(EventList& events, const MidiChannelRule& rule, int channel);

} // namespace ferrowick
