/*
 * Turns the process's command line into ProgramOptions, and supplies the help text and a way to
 * print it from a program without its own console. The words are first collected as UTF-8, then
 * read left to right; the backend name is judged after the loop, so a later --backend replaces an
 * earlier one. Mistakes come back in `error` instead of being printed here.
 */
#include "win32/program_options.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "win32/wide_text.h"

ProgramOptions readProgramOptions()
{
    ProgramOptions options;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i)
        words.push_back(utf8(arguments[i]));
    LocalFree(arguments);

    const std::string option = "--backend";
    std::string name = "winmm";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--version") {
            options.version = true;
        } else if (word == "--help" || word == "-h") {
            options.help = true;
        } else if (word == option && i + 1 < words.size()) {
            // Steps past the value too. A `--backend` that is the last word has no value, fails
            // this condition and ends up as an unexpected argument.
            name = words[++i];
        } else if (word.rfind(option + "=", 0) == 0) {
            // The prefix is ten characters with its equals sign, so `--backend=simulated` leaves
            // `simulated`.
            name = word.substr(option.size() + 1);
        } else {
            options.error =
                "unexpected argument '" + word + "' (the options are --backend winmm|simulated, --version and --help)";
            return options;
        }
    }
    if (name == "simulated")
        options.backend = ProgramOptions::Backend::Simulated;
    else if (name != "winmm")
        options.error = "unknown backend '" + name + "' (use winmm or simulated)";
    return options;
}

std::string helpText(const char* program, const char* purpose, const char* simulated)
{
    return std::string("Usage: ") + program + " [--backend=NAME]\n\n" + purpose +
           "\n\n"
           "  -h, --help            this help\n"
           "      --version         the program's version\n"
           "      --backend=NAME    winmm (the default) or simulated: " +
           simulated +
           "\n\n"
           "Exit status: 0 when the window has closed, 2 for a mistake on the command line.\n";
}

void printToStandardOutput(const std::string& text)
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // The parent's console is attached just when no handle was given, so output redirected to a
    // file or pipe still goes there.
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
