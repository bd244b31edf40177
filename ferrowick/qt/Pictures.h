#pragma once

#include <QIcon>
#include <QPixmap>

// Ferrowick's own pictures, painted in code.

// The about box picture: a silver five-pin MIDI plug seen from its pins,
// 64 x 64 pixels.
QPixmap midiPlugPicture();

// The application icon (16 to 256 pixels): the pins of a MIDI socket on a
// dark blue tile. ferrowick.svg beside this file is the same drawing for the
// desktop entry.
QIcon ferrowickIcon();
