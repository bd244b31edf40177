#pragma once

// Runs a built program as a child process on Windows (CreateProcessW), with
// the given arguments and standard input, and collects its exit status and
// both output streams: the Windows half of Subprocess.h.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cli::testing {

struct Outcome {
    int status = -1;       // the exit status; -1 when the program did not exit
    int signal = 0;        // never set on Windows
    bool timedOut = false; // ended because it outlived the test's patience
    // The text the program wrote, its lines ended by "\n" as on POSIX:
    // text goes out in the system's text mode (CRLF); rawOut keeps it so.
    std::string out;
    std::string err;
    std::string rawOut;
};

// UTF-8 to the system's wide text.
inline std::wstring wide(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

// One argument as the C runtime's parser reads it back: quoted when it holds
// blanks or quotes, with the backslashes before a quote doubled.
inline std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// A file the child inherits as one of its standard streams.
inline HANDLE inheritedFile(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

inline std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string withPosixLineEnds(const std::string& text)
{
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

// Output goes to temporary files, so that neither stream can fill up and
// stall the child. A child that runs longer than five minutes is ended, so
// that a test never hangs on it.
// With `interruptAt` set, the child gets Ctrl+Break (its own process group's
// console event, as Ctrl+C reaches a console program) once its standard
// output shows that text; `interrupted` says whether the event was sent.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = "", const std::string& interruptAt = "",
                          bool* interrupted = nullptr)
{
    namespace fs = std::filesystem;
    static int runs = 0;
    const fs::path folder =
        fs::temp_directory_path() / ("child-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs));
    fs::create_directories(folder);
    std::ofstream(folder / "in", std::ios::binary) << input;

    Outcome outcome;
    HANDLE in = inheritedFile(folder / "in", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritedFile(folder / "out", GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritedFile(folder / "err", GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring commandLine = quoted(wide(program));
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    const std::wstring path = wide(program);
    const DWORD flags = interruptAt.empty() ? 0 : CREATE_NEW_PROCESS_GROUP;
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                       &child)) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        if (!interruptAt.empty()) {
            // The text comes within seconds, or the run has failed.
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (WaitForSingleObject(child.hProcess, 10) == WAIT_TIMEOUT &&
                   std::chrono::steady_clock::now() < deadline)
                if (contentOf(folder / "out").find(interruptAt) != std::string::npos) {
                    const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.dwProcessId) != 0;
                    if (interrupted)
                        *interrupted = sent;
                    if (!sent)
                        TerminateProcess(child.hProcess, 1); // no event will end it
                    break;
                }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(std::max<long long>(left.count(), 0))) !=
            WAIT_OBJECT_0) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
            outcome.timedOut = true;
        }
        DWORD status = 0;
        if (!outcome.timedOut && GetExitCodeProcess(child.hProcess, &status))
            outcome.status = static_cast<int>(status);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    outcome.rawOut = contentOf(folder / "out");
    outcome.out = withPosixLineEnds(outcome.rawOut);
    outcome.err = withPosixLineEnds(contentOf(folder / "err"));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return outcome;
}

} // namespace cli::testing
