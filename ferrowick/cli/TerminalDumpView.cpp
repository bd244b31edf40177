#include "ferrowick/cli/TerminalDumpView.h"

#include <algorithm>
#include <iomanip>

#include "companion/printable_text.h"
#include "dumps/BrelkinDumptype.h"
#include "ferrowick/DumpDocument.h"

namespace ferrowick {

namespace {

const char* iconWord(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return "info";
    case MessageIcon::Warning: return "warning";
    case MessageIcon::Error: return "error";
    }
    return "message";
}

} // namespace

void TerminalDumpView::printWindow() const
{
    using companion::printableText;
    m_out << "Caption:    " << printableText(m_caption) << "\n"
          << "Trackname:  " << printableText(m_trackName) << "\n"
          << "Instrument: " << printableText(m_instrument) << "\n"
          << "Dump Type:  " << m_dumpType << "\n";
    if (m_rows == nullptr)
        return;
    // Room for the header bytes in hex, their blanks and two more.
    constexpr int headerWidth = static_cast<int>(kHeaderColumnBytes) * 3 + 1;
    m_out << "\n"
          << std::left << std::setw(7) << "No." << std::setw(headerWidth) << "Header"
          << "Length\n";
    for (std::size_t i = 0; i < m_rows->eventCount(); ++i) {
        m_out << std::setw(7) << i << std::setw(headerWidth) << m_rows->eventHeader(i, kHeaderColumnBytes)
              << m_rows->eventLength(i) << "\n";
    }
    m_out << std::right;
}

bool TerminalDumpView::isEnabled(int controlId) const
{
    const auto found = m_enabled.find(controlId);
    return found != m_enabled.end() && found->second;
}

void TerminalDumpView::showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    m_err << caption << " (" << iconWord(icon) << "): " << companion::printableText(text, companion::LineFeeds::Kept)
          << std::endl;
}

void TerminalDumpView::setStatus(const std::string& text)
{
    if (!text.empty())
        m_out << companion::printableText(text, companion::LineFeeds::Kept) << std::endl;
}

void TerminalDumpView::setProgressRange(int low, int high)
{
    m_progressLow = low;
    m_progressHigh = high;
    m_progress = std::clamp(m_progress, low, high);
}

void TerminalDumpView::runOnUi(const std::function<void()>& work)
{
    std::lock_guard<std::mutex> lock(m_uiThread);
    work();
}

} // namespace ferrowick
