/*
 * Stands in for a window by answering the test's questions from stored settings and appending what
 * the test reports to lists. One mutex covers the settings, the records and the writes to the echo
 * stream, because the test thread and the send thread both report here. The readers return copies,
 * which later reports leave unchanged.
 */
#include "loopwarden/HeadlessView.h"

#include <ostream>

namespace loopwarden {

// The stream is borrowed, so it must outlive the view; null turns the echo off.
HeadlessView::HeadlessView(TestSettings settings, std::ostream* echo) : m_settings(std::move(settings)), m_echo(echo) {}

void HeadlessView::setSettings(const TestSettings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

void HeadlessView::setStatus(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_statuses.push_back(text);
    // An empty text, with which the test clears the status at its end, is recorded but not echoed.
    if (m_echo && !text.empty())
        *m_echo << text << std::endl;
}

void HeadlessView::setProgressPosition(int position)
{
    std::lock_guard lock(m_mutex);
    // Repeats are kept: a test that transmits records 0 at its start, then 0, 2, 4, 7 and so on
    // from tick * 100 / 42, and 0 again once the send is over.
    m_progressPositions.push_back(position);
}

void HeadlessView::showProgress(bool visible)
{
    std::lock_guard lock(m_mutex);
    m_progressVisible = visible;
}

void HeadlessView::setStartTestEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_startTestEnabled = enabled;
}

int HeadlessView::selectedOutputPort()
{
    std::lock_guard lock(m_mutex);
    return m_settings.outputPort;
}

int HeadlessView::selectedInputPort()
{
    std::lock_guard lock(m_mutex);
    return m_settings.inputPort;
}

std::string HeadlessView::selectedOutputPortName()
{
    std::lock_guard lock(m_mutex);
    return m_settings.outputPortName;
}

std::string HeadlessView::selectedInputPortName()
{
    std::lock_guard lock(m_mutex);
    return m_settings.inputPortName;
}

bool HeadlessView::randomPatternTicked()
{
    std::lock_guard lock(m_mutex);
    return m_settings.randomPattern;
}

void HeadlessView::showVerdict(const Verdict& verdict)
{
    std::lock_guard lock(m_mutex);
    m_verdicts.push_back(verdict);
    if (m_echo)
        *m_echo << verdict.caption << "\n" << verdict.text << "\n" << verdict.detail << std::endl;
}

std::vector<std::string> HeadlessView::statuses() const
{
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

std::vector<Verdict> HeadlessView::verdicts() const
{
    std::lock_guard lock(m_mutex);
    return m_verdicts;
}

std::vector<int> HeadlessView::progressPositions() const
{
    std::lock_guard lock(m_mutex);
    return m_progressPositions;
}

bool HeadlessView::progressVisible() const
{
    std::lock_guard lock(m_mutex);
    return m_progressVisible;
}

bool HeadlessView::startTestEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_startTestEnabled;
}

} // namespace loopwarden
