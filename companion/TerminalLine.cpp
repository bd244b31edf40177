/*
 * Keeps a redrawable progress line under ordinary output. The public instance methods hold the
 * mutex while they erase, write and update the remembered line, so output from several threads
 * does not mix within one stream.
 */
#include "companion/TerminalLine.h"

#include "companion/Console.h"
#include "companion/printable_text.h"

#include <algorithm>
#include <cstdio>

namespace companion {

namespace {
constexpr int kBarWidth = 30;
} // namespace

void TerminalLine::eraseProgress()
{
    if (m_progressShown) {
        m_out << lineEraser(m_progress);
        m_progressShown = false;
    }
}

void TerminalLine::print(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    eraseProgress();
    m_out << printableText(text, LineFeeds::Kept) << std::endl;
}

void TerminalLine::progress(const std::string& text, const std::string& milestone)
{
    std::lock_guard lock(m_mutex);
    if (!m_interactive) {
        if (!milestone.empty() && milestone != m_milestone && !text.empty())
            m_out << text << std::endl;
        // The milestone is remembered even when the text is empty and nothing was logged.
        if (!milestone.empty())
            m_milestone = milestone;
        return;
    }
    if (text.empty()) {
        eraseProgress();
        return;
    }
    const std::string shown = printableText(text);
    if (m_progressShown && shown == m_progress)
        return;
    // The eraser gets the old text, whose width it may need; with no line shown, an empty string
    // still brings the cursor to the start.
    m_out << lineEraser(m_progressShown ? m_progress : std::string()) << shown << std::flush;
    m_progressShown = true;
    m_progress = shown;
}

void TerminalLine::clearProgress()
{
    std::lock_guard lock(m_mutex);
    eraseProgress();
    m_out << std::flush;
}

std::string TerminalLine::bar(int position, int low, int high)
{
    // At least 1, so that an empty range does not divide by zero.
    const int span = std::max(high - low, 1);
    const int done = std::clamp(position - low, 0, span);
    // Rounds down: position 55 in 0..100 gives 55 * 30 / 100 = 16 marks and 14 dots.
    const int filled = done * kBarWidth / span;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%4d%%", done * 100 / span);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "]" + percent;
}

} // namespace companion
