/*
 * Routes what the document reports to a terminal: information, prompts and status go through the
 * shared terminal line, warnings and errors to the error stream, where they are also counted.
 */
#include "ferrowick/cli/CompanionDumpView.h"

#include "companion/printable_text.h"
#include <istream>
#include <ostream>

#include "companion/Confirmation.h"
#include "files/FileNames.h"
#include "ferrowick/cli/FerrowickCli.h"

namespace ferrowick {

// The line and the streams are kept by reference or address, so they must outlive the view.
CompanionDumpView::CompanionDumpView(companion::TerminalLine& line, std::ostream& out, std::ostream& err,
                                     std::istream& in, bool confirm, bool verbose)
    : TerminalDumpView(out, err), m_line(line), m_err(err), m_answers(&in), m_confirm(confirm), m_verbose(verbose)
{}

void CompanionDumpView::showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    if (icon != MessageIcon::Information) {
        ++m_problems;
        // Clears the progress display first, so that the message does not run into it.
        m_line.clearProgress();
        m_err << kFerrowickCli << ": " << (icon == MessageIcon::Warning ? "warning: " : "")
              << companion::printableText(withPathAsGiven(text), companion::LineFeeds::Kept) << std::endl;
        return;
    }
    m_line.print(caption + "\n" + text);
}

std::string CompanionDumpView::withPathAsGiven(std::string text) const
{
    if (m_givenPath.empty())
        return text;
    // Matches the name with its quotes and replaces the first occurrence: for a given path
    // dumps/a.syx, "a.syx" becomes "dumps/a.syx". A text without the quoted name is returned
    // unchanged.
    const std::string name = "\"" + files::fileNameOf(m_givenPath) + "\"";
    if (const std::size_t at = text.find(name); at != std::string::npos)
        text.replace(at, name.size(), "\"" + m_givenPath + "\"");
    return text;
}

bool CompanionDumpView::askReady(const std::string& prompt)
{
    m_line.print("Ready?\n" + prompt);
    if (!m_confirm)
        return true;
    m_line.print("Press Enter or y when the instrument is ready; anything else does not send.");
    return companion::readYes(*m_answers);
}

void CompanionDumpView::setStatus(const std::string& text)
{
    // The cue line appears once, when the awaited status arrives, whether or not verbose is on;
    // clearing the status disarms it.
    if (!m_cueStatus.empty() && text == m_cueStatus) {
        m_line.print(m_cueLine);
        m_cueStatus.clear();
    }
    if (m_verbose && !text.empty())
        m_line.print(text);
}

} // namespace ferrowick
