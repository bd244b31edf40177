#pragma once

// Runs a built program as a user at a terminal does: its standard output and
// its controlling terminal (/dev/tty) are a pseudo-terminal that the test
// reads and types into, and Ctrl-C is a SIGINT. Standard input is a file
// of the test's bytes and standard error a file of its own, as in
// Subprocess.h. Every wait ends when it fails; a child still running at
// the end is killed.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/Subprocess.h"

namespace cli::testing {

class TerminalChild {
public:
    TerminalChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& input = "")
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const std::string terminal = ::ptsname(m_master);
        m_in = std::tmpfile();
        m_err = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), m_in);
        std::fflush(m_in);
        std::rewind(m_in);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        m_child = ::fork();
        if (m_child == 0) {
            ::setsid(); // the first terminal opened becomes the controlling one
            const int slave = ::open(terminal.c_str(), O_RDWR);
            ::dup2(::fileno(m_in), STDIN_FILENO);
            ::dup2(slave, STDOUT_FILENO);
            ::dup2(::fileno(m_err), STDERR_FILENO);
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                std::signal(signal, SIG_DFL);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        m_reader = std::thread([this] { readTerminal(); });
    }
    ~TerminalChild()
    {
        if (m_child > 0 && !m_ended) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        m_quit = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_master >= 0)
            ::close(m_master);
        for (std::FILE* file : {m_in, m_err})
            if (file != nullptr)
                std::fclose(file);
    }
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    bool started() const { return m_child > 0; }

    // What the terminal has shown so far.
    std::string shown()
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    // Waits until the terminal shows `text`; false after `patience`.
    bool waitFor(const std::string& text, std::chrono::seconds patience = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            if (shown().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Types `text` at the terminal.
    void type(const std::string& text) { [[maybe_unused]] auto n = ::write(m_master, text.data(), text.size()); }
    // Ctrl-C.
    void interrupt() { ::kill(m_child, SIGINT); }

    // Waits for the end; the outcome's `out` is what the terminal showed.
    Outcome finish(std::chrono::seconds patience = std::chrono::seconds(60))
    {
        Outcome outcome;
        int status = 0;
        if (!waitForChild(m_child, status, std::chrono::steady_clock::now() + patience)) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, &status, 0);
            outcome.timedOut = true;
        }
        m_ended = true;
        if (!outcome.timedOut && WIFEXITED(status))
            outcome.status = WEXITSTATUS(status);
        if (!outcome.timedOut && WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the last bytes on their way through the terminal
        outcome.out = shown();
        outcome.err = contentOf(m_err);
        return outcome;
    }

private:
    void readTerminal()
    {
        char chunk[4096];
        while (!m_quit) {
            pollfd ready{m_master, POLLIN, 0};
            if (::poll(&ready, 1, 10) <= 0 || (ready.revents & POLLIN) == 0) {
                if ((ready.revents & (POLLHUP | POLLERR)) != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_shown.append(chunk, static_cast<std::size_t>(n));
            }
        }
    }

    int m_master = -1;
    pid_t m_child = -1;
    std::FILE* m_in = nullptr;
    std::FILE* m_err = nullptr;
    std::thread m_reader;
    std::atomic<bool> m_quit{false};
    bool m_ended = false;
    std::mutex m_mutex;
    std::string m_shown;
};

} // namespace cli::testing
