#pragma once

// The companions' output: lines of their own (status texts, results) and,
// on an interactive terminal, one progress line below them that is redrawn
// in place. Where the output is a file or a pipe (a log), a progress line is
// printed as a plain line only when it reaches a new milestone (the next
// tenth of a transfer, say), so that logs stay short. Calls may come from
// any thread.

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
    // an empty text removes it. In a log, `text` becomes a line when
    // `milestone` is not empty and differs from the last one.
    void progress(const std::string& text, const std::string& milestone = {});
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
    std::string m_progress;  // the progress line on screen
    std::string m_milestone; // the last one logged
};

} // namespace companion
