#pragma once

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace loopwarden {

// Our drawing of a MIDI interface's panel: the sockets MIDI IN, MIDI OUT and
// MIDI THRU, and one cable whose plugs sit in MIDI OUT and MIDI IN. Painted
// in code, so that every size is drawn sharp; small sizes leave out the
// labels and the finer parts.
void paintInterfacePicture(QPainter& painter, const QRectF& square);

// The picture as an image of side x side pixels (256 in the dialog, 64 in
// the about box).
QImage interfacePicture(int side, qreal devicePixelRatio = 1.0);

// The application icon at one size: the picture, or for 32 pixels and less
// a simpler drawing whose panel fills the square.
QImage iconPicture(int side);

// The application icon in its usual sizes, and those sizes.
QIcon applicationIcon();
const QList<int>& applicationIconSizes();

} // namespace loopwarden
