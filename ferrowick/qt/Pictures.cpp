#include "ferrowick/qt/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// The five pins of a DIN plug lie on a half circle (pins 4, 1, 5 at top ...),
// 45 degrees apart, the middle one at the top.
QPointF pinCentre(QPointF centre, double radius, int pin)
{
    const double angle = std::numbers::pi * (1.0 + pin / 4.0); // 180 to 360 degrees: the upper half
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

} // namespace

QPixmap midiPlugPicture(int side, qreal devicePixelRatio)
{
    // Drawn in a 64 x 64 design square, scaled to the pixels it gets.
    constexpr qreal kDesign = 64;
    const int pixels = qRound(side * devicePixelRatio);
    QPixmap picture(pixels, pixels);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(QColor(236, 236, 236));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / kDesign, side / kDesign);
    const QPointF centre(32, 30);

    // The cable leaving the plug's back, downwards.
    QLinearGradient cable(26, 0, 38, 0);
    cable.setColorAt(0, QColor(30, 30, 30));
    cable.setColorAt(0.5, QColor(90, 90, 90));
    cable.setColorAt(1, QColor(30, 30, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(cable);
    p.drawRect(QRectF(26, 52, 12, 12));

    // Silver shell with a key at the bottom.
    QLinearGradient silver(10, 8, 54, 52);
    silver.setColorAt(0, QColor(250, 250, 252));
    silver.setColorAt(0.45, QColor(176, 180, 188));
    silver.setColorAt(0.55, QColor(150, 154, 162));
    silver.setColorAt(1, QColor(226, 228, 232));
    p.setPen(QPen(QColor(90, 92, 98), 1.2));
    p.setBrush(silver);
    p.drawEllipse(centre, 25, 25);
    p.drawRoundedRect(QRectF(28.5, 50, 7, 6), 1.5, 1.5);

    // The dark insulator the pins stand in.
    QRadialGradient insulator(centre + QPointF(-4, -4), 22);
    insulator.setColorAt(0, QColor(70, 70, 74));
    insulator.setColorAt(1, QColor(22, 22, 24));
    p.setPen(QPen(QColor(120, 122, 128), 1));
    p.setBrush(insulator);
    p.drawEllipse(centre, 19, 19);

    // Five silver pins.
    for (int pin = 0; pin < 5; ++pin) {
        const QPointF c = pinCentre(centre + QPointF(0, 3), 12, pin);
        QRadialGradient shine(c + QPointF(-1, -1), 3.5);
        shine.setColorAt(0, Qt::white);
        shine.setColorAt(1, QColor(150, 154, 162));
        p.setPen(QPen(QColor(60, 60, 64), 0.8));
        p.setBrush(shine);
        p.drawEllipse(c, 3, 3);
    }
    return picture;
}

namespace {

QPixmap iconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(44, 92, 160));
    tile.setColorAt(1, QColor(18, 44, 92));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    const QPointF centre(32, 33);
    p.setPen(QPen(QColor(235, 238, 244), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 238, 244));
    p.drawRect(QRectF(28, 53, 8, 6)); // the socket's notch
    p.setBrush(QColor(255, 196, 64));
    for (int pin = 0; pin < 5; ++pin)
        p.drawEllipse(pinCentre(centre + QPointF(0, 3), 13, pin), 4, 4);
    return pixmap;
}

} // namespace

QIcon ferrowickIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(iconPixmap(size));
    return icon;
}
