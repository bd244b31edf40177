#pragma once

#include "companion/TerminalLine.h"
#include "loopwarden/HeadlessView.h"

namespace loopwarden {

// The test's view in a terminal: status texts as lines, the progress bar as
// a progress line, the verdict with its detail. It keeps the record of the
// headless view, so the program can read the verdict afterwards.
class TerminalTesterView : public HeadlessView {
public:
    TerminalTesterView(companion::TerminalLine& line, const TestSettings& settings);

    void setStatus(const std::string& text) override;
    void setProgressPosition(int position) override;
    void showProgress(bool visible) override;
    void showVerdict(const Verdict& verdict) override;

private:
    companion::TerminalLine& m_line;
};

} // namespace loopwarden
