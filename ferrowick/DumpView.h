#pragma once

// What Ferrowick's document and procedures need from a window. The dialog,
// the terminal companion and the tests each implement it.
//
// Threads: every method is called on the user-interface thread only. A worker
// thread (the receive and transmit procedures) reaches the view, and the
// document, solely through runOnUi, which carries the work out on the
// user-interface thread and returns when it is done.

#include <cstddef>
#include <functional>
#include <string>

class BrelkinDumptype;

namespace ferrowick {

// Control identifiers of the main dialog.
enum ControlId : int {
    kTrackNameField = 1000,
    kDumpTypeField = 1001,
    kInstrumentField = 1002,
    kClearButton = 1004,
    kReceiveButton = 1005,
    kTransmitButton = 1006,
    kOpenButton = 1007,
    kSaveAsButton = 1008,
    kInputPortChoice = 1009,
    kOutputPortChoice = 1010,
    kChannelChoice = 1011,
    kProgressBar = 1012,
    kVersionText = 1013,
    kStatusText = 1014,
    kEventsList = 1017,
};

enum class MessageIcon { Information, Warning, Error };

// The answers to the question before an unsaved dump would be thrown away.
enum class UnsavedDumpAnswer { Save, Discard, Cancel };

// How far a running transmission has come, for the figures beside the bar.
struct TransmitProgress {
    std::size_t messagesSent = 0; // messages that have gone completely
    std::size_t messageCount = 0;
    int percent = 0;     // 0 to 100, of the estimated time
    int secondsLeft = 0; // estimated from the output port's rate, rounded up
};

// How a transmission ended.
struct TransmitResult {
    enum class End {
        Sent,          // every message went out
        NotSent,       // the "Ready?" box was cancelled: nothing went out
        Stopped,       // stopped by the user after `messagesSent` messages
        PortNotOpened, // nothing went out
        Failed,        // the port went away or failed after `messagesSent` messages
    };
    End end = End::Sent;
    std::size_t messagesSent = 0;
    std::size_t messageCount = 0;
};

class DumpView {
public:
    virtual ~DumpView() = default;

    // --- the document (updateView) ---
    virtual void showCaption(const std::string& title) = 0;
    virtual void showTrackName(const std::string& text) = 0;
    virtual void showInstrument(const std::string& text) = 0;
    virtual void showDumpType(const std::string& name) = 0;
    virtual void setControlEnabled(int controlId, bool enabled) = 0;
    // Replaces all rows of the events list: rows.eventCount() rows, taken
    // now. Row texts are made on demand with rows.eventLength(i) and
    // rows.eventHeader(i, 5); `rows` stays valid until the next showEvents.
    virtual void showEvents(BrelkinDumptype& rows) = 0;

    // A modal message box owned by the dialog; returns when it is closed.
    virtual void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
    // Asks `question` with Save, Discard and Cancel; returns when answered.
    // A view that cannot ask keeps the dump: Cancel.
    virtual UnsavedDumpAnswer askSaveUnsavedDump(const std::string& question)
    {
        (void)question;
        return UnsavedDumpAnswer::Cancel;
    }
    // A modal yes/no question: true only for the user's yes. A view that
    // cannot ask answers no, so that nothing the question guards happens
    // unasked.
    virtual bool askQuestion(const std::string& /*caption*/, const std::string& /*text*/) { return false; }

    // --- the procedures ---
    virtual void setStatus(const std::string& text) = 0; // shown and repainted at once
    virtual void setProgressRange(int low, int high) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual int progressPosition() = 0;
    virtual void showProgress(bool visible) = 0;
    virtual int selectedInputPort() = 0;               // position in the input choice
    virtual int selectedOutputPort() = 0;              // position in the output choice
    virtual int selectedChannel() = 0;                 // 0 for "1" up to 15 for "16"
    virtual void setTimerPeriod(int milliseconds) = 0; // re-arms timer 1
    // The "Ready?" box before a transmission, with the dump type's prompt:
    // true to send, false when the user cancels. A view without a Cancel
    // shows it as an information box.
    virtual bool askReady(const std::string& prompt)
    {
        showMessage("Ready?", prompt, MessageIcon::Information);
        return true;
    }
    // While a transmission runs, at each tick of timer 1 (see progressText).
    virtual void showTransmitProgress(const TransmitProgress&) {}
    // The procedure's last step, on the user-interface thread, once the
    // document is shown again.
    virtual void procedureFinished() {}

    // Carries `work` out on the user-interface thread and returns when it is done.
    virtual void runOnUi(const std::function<void()>& work) = 0;
};

} // namespace ferrowick
