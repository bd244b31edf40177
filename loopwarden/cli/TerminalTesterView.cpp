/*
 * Each override hands its value to HeadlessView first, which keeps the record, and then mirrors it
 * to the terminal line.
 */
#include "loopwarden/cli/TerminalTesterView.h"

namespace loopwarden {

TerminalTesterView::TerminalTesterView(companion::TerminalLine& line, const TestSettings& settings)
    : HeadlessView(settings), m_line(line)
{}

void TerminalTesterView::setStatus(const std::string& text)
{
    HeadlessView::setStatus(text);
    // An empty text is still recorded, but prints no blank line.
    if (!text.empty())
        m_line.print(text);
}

void TerminalTesterView::setProgressPosition(int position)
{
    HeadlessView::setProgressPosition(position);
    // Positions that arrive while the bar is hidden are only recorded, so they draw no progress
    // line.
    if (progressVisible())
        m_line.progress(companion::TerminalLine::bar(position, 0, kProgressMaximum));
}

void TerminalTesterView::showProgress(bool visible)
{
    HeadlessView::showProgress(visible);
    if (!visible)
        m_line.clearProgress();
}

void TerminalTesterView::showVerdict(const Verdict& verdict)
{
    HeadlessView::showVerdict(verdict);
    m_line.print("\n" + verdict.caption + "\n" + verdict.text + "\n\n" + verdict.detail);
}

} // namespace loopwarden
