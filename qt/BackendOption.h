#pragma once

#include <QStringList>

#include "layout/DialogLayout.h"

// The windowed programs' one option, as the companions take it:
// --backend NAME or --backend=NAME, NAME being alsa (the default) or
// simulated.
enum class BackendChoice { Alsa, Simulated, Invalid };

// Reads the option from the program's arguments (the program name first);
// for anything else, Invalid, and a line for the user in `error`.
BackendChoice readBackendOption(const QStringList& arguments, QString& error);

using layout::kSimulatedCaptionSuffix;
