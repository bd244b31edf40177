#pragma once

#include <QStringList>

// The windowed programs' one option, as the companions take it:
// --backend NAME or --backend=NAME, NAME being alsa (the default) or
// simulated.
enum class BackendChoice { Alsa, Simulated, Invalid };

// Reads the option from the program's arguments (the program name first);
// for anything else, Invalid, and a line for the user in `error`.
BackendChoice readBackendOption(const QStringList& arguments, QString& error);

// Added to a main dialog's caption on the simulated backend, so that nobody
// takes its ports for real ones.
inline constexpr const char* kSimulatedCaptionSuffix = " - simulated MIDI, no hardware";
