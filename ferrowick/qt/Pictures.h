#pragma once

#include <QIcon>
#include <QPixmap>

// Ferrowick's own pictures, painted in code.

// The about box picture: a silver five-pin MIDI plug seen from its pins, its
// cable leaving at the bottom, `side` x `side` pixels at the device pixel
// ratio given, so that it stays sharp on a scaled screen.
QPixmap midiPlugPicture(int side = 64, qreal devicePixelRatio = 1.0);

// The application icon (16 to 256 pixels): the pins of a MIDI socket on a
// dark blue tile. ferrowick.svg beside this file is the same drawing for the
// desktop entry.
QIcon ferrowickIcon();
