#include "ferrowick/cli/TerminalDumpView.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "companion/printable_text.h"
#include "companion/standard_output.h"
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

// The list's columns: row numbers, then the header bytes in hex with their blanks and two more.
constexpr std::size_t kNumberWidth = 7;
constexpr std::size_t kHeaderWidth = kHeaderColumnBytes * 3 + 1;

// The rows of a long list, made with std::to_chars in a buffer and written
// in large blocks: a list of a million short messages prints in a fraction
// of the time that a row's stream inserts into synchronised stdio take. The
// rows stop at the first block that standard output does not take.
class RowBlock {
public:
    explicit RowBlock(std::ostream& out) : m_out(out) {}
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    ~RowBlock() { writeBlock(); }

    // False once the output has failed: nothing more reaches it.
    bool holds() const { return m_holds; }

    void add(std::string_view text)
    {
        while (!text.empty()) {
            if (m_used == m_buffer.size())
                writeBlock();
            const std::size_t part = std::min(text.size(), m_buffer.size() - m_used);
            std::memcpy(m_buffer.data() + m_used, text.data(), part);
            m_used += part;
            text.remove_prefix(part);
        }
    }
    void addNumber(std::size_t number) { add(digitsOf(number).view()); }
    // The text and blanks up to `width`, and at least one: a row number of
    // seven digits must not run into its header.
    void addPadded(std::string_view text, std::size_t width)
    {
        add(text);
        add(kBlanks.substr(0,
                           std::clamp<std::size_t>(width > text.size() ? width - text.size() : 1, 1, kBlanks.size())));
    }
    void addPadded(std::size_t number, std::size_t width) { addPadded(digitsOf(number).view(), width); }

private:
    static constexpr std::string_view kBlanks = "                ";

    struct Digits {
        char text[24];
        std::size_t size;
        std::string_view view() const { return {text, size}; }
    };
    static Digits digitsOf(std::size_t number)
    {
        Digits digits{};
        digits.size = static_cast<std::size_t>(
            std::to_chars(digits.text, digits.text + sizeof digits.text, number).ptr - digits.text);
        return digits;
    }
    void writeBlock()
    {
        if (m_used > 0 && m_holds) {
            m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_used));
            m_holds = companion::standardOutputHolds(m_out);
        }
        m_used = 0;
    }

    std::ostream& m_out;
    std::array<char, 64 * 1024> m_buffer;
    std::size_t m_used = 0;
    bool m_holds = true;
};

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
    RowBlock block(m_out);
    block.add("\n");
    block.addPadded("No.", kNumberWidth);
    block.addPadded("Header", kHeaderWidth);
    block.add("Length\n");
    for (std::size_t i = 0; i < m_rows->eventCount() && block.holds(); ++i) {
        block.addPadded(i, kNumberWidth);
        block.addPadded(m_rows->eventHeader(i, kHeaderColumnBytes), kHeaderWidth);
        block.addNumber(m_rows->eventLength(i));
        block.add("\n");
    }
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
