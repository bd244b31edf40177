#pragma once

// The companions' output: lines of their own (status texts, results) and,
// on an interactive terminal, one progress line below them that is redrawn
// in place. Where the output is a file or a pipe, progress lines are left
// out, so that logs hold only the lines. Calls may come from any thread.

#include <mutex>
#include <ostream>
#include <string>

namespace companion {

class TerminalLine {
public:
    TerminalLine(std::ostream& out, bool interactive) : m_out(out), m_interactive(interactive) {}

    // Prints `text` on a line of its own, below any progress line.
    void print(const std::string& text);
    // Replaces the progress line by `text` (unless it shows that already);
    // an empty text removes it.
    void progress(const std::string& text);
    // Removes the progress line.
    void clearProgress();

    // "[###########.........]  55%": `position` within low..high.
    static std::string bar(int position, int low, int high);

private:
    void eraseProgress(); // with m_mutex held

    std::ostream& m_out;
    const bool m_interactive;
    std::mutex m_mutex;
    bool m_progressShown = false;
    std::string m_progress; // the progress line on screen
};

} // namespace companion
