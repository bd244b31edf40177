#pragma once

// The windowed programs' command line on Windows, as the companions take
// it: --backend NAME or --backend=NAME (NAME winmm, the default, or
// simulated), --version and --help.

#include <string>

struct ProgramOptions {
    enum class Backend { System, Simulated };
    Backend backend = Backend::System;
    bool version = false;
    bool help = false;
    std::string error; // a line for the user; the options are unusable then
};

// Reads the process's own command line.
ProgramOptions readProgramOptions();

// The text --help prints: `program` as typed, `simulated` what the simulated
// backend stands for ("a Korvel inside the program").
std::string helpText(const char* program, const char* purpose, const char* simulated);

// Writes `text` to the standard output the program was given (a GUI
// program has no console of its own) or to its parent's console.
void printToStandardOutput(const std::string& text);
