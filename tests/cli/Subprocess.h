#pragma once

// Runs a built program as a child process with the given arguments and
// standard input, and collects its exit status and both output streams.
// Windows has its own half, without the POSIX setups (limits, tracing).

#ifdef _WIN32
#include "tests/cli/Subprocess_win32.h"
#else

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli::testing {

struct Outcome {
    int status = -1;       // the exit status; -1 when the program did not exit normally
    int signal = 0;        // the signal that ended the program, 0 when it exited
    bool timedOut = false; // killed because it outlived the test's patience
    std::string out;
    std::string err;
};

// What a child gets besides its arguments and input.
struct ChildSetup {
    rlim_t fileSizeLimit = RLIM_INFINITY; // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it
    // RLIMIT_AS in bytes, as `ulimit -v` sets it: a machine with less memory.
    rlim_t addressSpaceLimit = RLIM_INFINITY;
    // When set, standard output is this file (for example /dev/full), not one the outcome collects.
    std::string standardOutput;
    bool withoutTerminal = false;   // a session of its own: no /dev/tty, as under cron
    std::vector<std::string> unset; // environment variables the child does not get
    // When set, the child runs traced and stops before and after every system
    // call; this is called at each stop, with the child's process id, until it
    // answers true. Then the child runs on untraced. What the function did
    // (a signal sent, a file changed) is there before the child's next step,
    // so a test can interrupt the child at an exact point without racing it.
    std::function<bool(pid_t)> atSystemCall;
};

inline std::string contentOf(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    return text;
}

// Waits for the child to stop or end; false when the deadline passes first.
inline bool waitForChild(pid_t child, int& status, std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t changed = ::waitpid(child, &status, WNOHANG);
        if (changed == child)
            return true;
        if (changed < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

enum class Trace {
    detached, // atSystemCall answered true; the child runs on
    ended,    // the child ended first; its status is known
    lost,     // the deadline passed, or tracing failed
};

// Takes the stopped, traced child from system call to system call until
// `atSystemCall` answers true, then detaches.
inline Trace traceChild(pid_t child, const std::function<bool(pid_t)>& atSystemCall, int& status,
                        std::chrono::steady_clock::time_point deadline)
{
    if (!waitForChild(child, status, deadline) || !WIFSTOPPED(status)) // its SIGSTOP before exec
        return Trace::lost;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    long handOn = 0; // a signal that the child is to receive after all
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, handOn) != 0 || !waitForChild(child, status, deadline))
            return Trace::lost;
        if (!WIFSTOPPED(status))
            return Trace::ended;
        const int stop = WSTOPSIG(status);
        handOn = 0;
        if (stop == (SIGTRAP | 0x80)) {
            if (atSystemCall(child)) {
                ::ptrace(PTRACE_DETACH, child, nullptr, 0);
                return Trace::detached;
            }
        } else if (stop != SIGTRAP) { // a plain SIGTRAP is exec's, meant for the tracer
            handOn = stop;
        }
    }
}

// Output goes to unnamed temporary files, so that neither stream can fill
// up and stall the child. A child that runs longer than five minutes is
// killed, so that a test never hangs on it.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = "", const ChildSetup& setup = {})
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Outcome outcome;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::fileno(in), STDIN_FILENO);
        ::dup2(::fileno(out), STDOUT_FILENO);
        if (!setup.standardOutput.empty()) {
            const int file = ::open(setup.standardOutput.c_str(), O_WRONLY);
            if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0)
                ::_exit(127);
        }
        ::dup2(::fileno(err), STDERR_FILENO);
        // As in a terminal, whatever the test runner ignores.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        if (setup.withoutTerminal)
            ::setsid();
        for (const std::string& name : setup.unset)
            ::unsetenv(name.c_str());
        if (setup.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setup.addressSpaceLimit != RLIM_INFINITY) {
            const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(127);
        }
        if (setup.atSystemCall) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::raise(SIGSTOP);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    const Trace trace =
        child > 0 && setup.atSystemCall ? traceChild(child, setup.atSystemCall, status, deadline) : Trace::detached;
    if (child > 0 && trace != Trace::ended && (trace == Trace::lost || !waitForChild(child, status, deadline))) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        outcome.timedOut = true;
    }
    if (child > 0 && !outcome.timedOut && WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    if (child > 0 && !outcome.timedOut && WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    outcome.out = contentOf(out);
    outcome.err = contentOf(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return outcome;
}

} // namespace cli::testing

#endif
