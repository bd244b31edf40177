#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

#include "ferrowick/DumpView.h"

namespace ferrowick {

// A DumpView for the terminal. It keeps what the window would show and
// prints it on request; messages go to the error stream at once, status
// texts to the output stream. Port and channel choices are set by the
// program (for example from its command line).
class TerminalDumpView : public DumpView {
public:
    TerminalDumpView(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // Caption, the three fields and the rows of the events list.
    void printWindow() const;

    void setSelectedInputPort(int port) { m_inputPort = port; }
    void setSelectedOutputPort(int port) { m_outputPort = port; }
    void setSelectedChannel(int channel) { m_channel = channel; }
    bool isEnabled(int controlId) const;

    void showCaption(const std::string& title) override { m_caption = title; }
    void showTrackName(const std::string& text) override { m_trackName = text; }
    void showInstrument(const std::string& text) override { m_instrument = text; }
    void showDumpType(const std::string& name) override { m_dumpType = name; }
    void setControlEnabled(int controlId, bool enabled) override { m_enabled[controlId] = enabled; }
    void showEvents(BrelkinDumptype& rows) override { m_rows = &rows; }
    void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;

    void setStatus(const std::string& text) override;
    void setProgressRange(int low, int high) override;
    void setProgressPosition(int position) override { m_progress = position; }
    int progressPosition() override { return m_progress; }
    int progressLow() const { return m_progressLow; }
    int progressHigh() const { return m_progressHigh; }
    void showProgress(bool) override {}
    int selectedInputPort() override { return m_inputPort; }
    int selectedOutputPort() override { return m_outputPort; }
    int selectedChannel() override { return m_channel; }
    // There is no timer here: a program that runs the procedures moves the
    // progress position itself, as the dialog's timer would.
    void setTimerPeriod(int) override {}

    // The terminal has no event loop of its own: work from any thread runs at
    // once, one piece at a time.
    void runOnUi(const std::function<void()>& work) override;

private:
    std::ostream& m_out;
    std::ostream& m_err;
    std::mutex m_uiThread;

    std::string m_caption;
    std::string m_trackName;
    std::string m_instrument;
    std::string m_dumpType;
    std::map<int, bool> m_enabled;
    BrelkinDumptype* m_rows = nullptr; // valid until the next showEvents

    int m_progressLow = 0;
    int m_progressHigh = 0;
    int m_progress = 0;
    int m_inputPort = 0;
    int m_outputPort = 0;
    int m_channel = 0;
};

} // namespace ferrowick
