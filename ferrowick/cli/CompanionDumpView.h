#pragma once

#include <iosfwd>
#include <string>

#include "companion/TerminalLine.h"
#include "ferrowick/cli/TerminalDumpView.h"

namespace ferrowick {

// The view of ferrowick-cli: the terminal view, with the procedures' status
// texts as lines, error and warning boxes on the error stream under the
// program's name, information boxes as lines, and the "Ready?" box before a
// transmission as a question: Enter or y sends, anything else does not.
//
// Threads: like its base, every call runs under runOnUi's lock; read
// problemsShown once the procedure has ended.
class CompanionDumpView : public TerminalDumpView {
public:
    // `confirm`: whether the "Ready?" box waits for an answer on `in` (the
    // end of the input does not send).
    // `verbose`: whether the procedures' status texts (their step names)
    // are printed as lines.
    CompanionDumpView(companion::TerminalLine& line, std::ostream& out, std::ostream& err, std::istream& in,
                      bool confirm, bool verbose);

    void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;
    bool askReady(const std::string& prompt) override;
    // Where the answer to "Ready?" comes from, when not from `in`.
    void answerFrom(std::istream& answers) { m_answers = &answers; }
    // The file the next messages are about, as the user typed it. The
    // document names a file by its name, as the window does ("k.syx"); in
    // a terminal the path as given tells "a/k.syx" from "b/k.syx".
    void nameFileAsGiven(const std::string& path) { m_givenPath = path; }
    void setStatus(const std::string& text) override;
    void showProgress(bool visible) override { m_progressShown = visible; }
    void setTimerPeriod(int milliseconds) override { m_timerPeriod = milliseconds; }

    // Prints `line` just before the status text `status`, the first time it
    // is shown.
    void printBeforeStatus(const std::string& status, const std::string& line)
    {
        m_cueStatus = status;
        m_cueLine = line;
    }

    bool progressShown() const { return m_progressShown; }
    int timerPeriod() const { return m_timerPeriod; }
    // Error and warning boxes shown so far.
    int problemsShown() const { return m_problems; }

private:
    std::string withPathAsGiven(std::string text) const;

    companion::TerminalLine& m_line;
    std::ostream& m_err;
    std::istream* m_answers;
    const bool m_confirm;
    const bool m_verbose;
    bool m_progressShown = false;
    int m_timerPeriod = 40;
    int m_problems = 0;
    std::string m_givenPath;
    std::string m_cueStatus;
    std::string m_cueLine;
};

} // namespace ferrowick
