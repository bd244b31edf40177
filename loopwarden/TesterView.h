#pragma once

// What the loopback test needs from a window. The dialog, a terminal program
// and the tests each implement it.
//
// Threads: the test procedure calls these methods from its worker threads
// (the test thread and the send thread). An implementation that owns a user
// interface thread carries each call out there and returns when it is done;
// one without such a thread may act at once, but must accept calls from two
// threads.

#include <string>

namespace loopwarden {

// Control identifiers of the main dialog.
enum ControlId : int {
    kOutputPortList = 1001,
    kInputPortList = 1002,
    kStartTestButton = 1003,
    kProgressBar = 1004,
    kRandomPatternBox = 1005,
    kVersionText = 1006,
    kStatusText = 1007,
    kManualText = 1008,
};

// The progress bar's range; the test moves it from 0 towards the top.
constexpr int kProgressMaximum = 2500;

// The outcome of one test, as the verdict box shows it.
struct Verdict {
    bool passed = false;
    std::string caption;
    std::string text;
    // What was sent and received and where the comparison failed: what a
    // user needs to act on the verdict.
    std::string detail;
};

class TesterView {
public:
    virtual ~TesterView() = default;

    virtual void setStatus(const std::string& text) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void showProgress(bool visible) = 0;
    virtual void setStartTestEnabled(bool enabled) = 0;

    // The selected positions of the port lists, which are the port indices,
    // and the names shown there.
    virtual int selectedOutputPort() = 0;
    virtual int selectedInputPort() = 0;
    virtual std::string selectedOutputPortName() = 0;
    virtual std::string selectedInputPortName() = 0;
    virtual bool randomPatternTicked() = 0;

    // Shows the verdict box (OK only; information icon when passed, error
    // icon otherwise) and returns when the user has closed it.
    virtual void showVerdict(const Verdict& verdict) = 0;
};

} // namespace loopwarden
