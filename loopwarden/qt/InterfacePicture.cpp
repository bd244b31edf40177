/*
 * Draws a MIDI interface with a cable from MIDI OUT to MIDI IN, for the dialogs and for the
 * application icon. Shapes have fixed coordinates in a design square, and the painter's scale fits
 * them to the size asked for. Layers go from back to front (panel, sockets, labels, cable, plugs),
 * so the order of the calls decides what covers what. Icons up to 32 pixels have a simpler drawing
 * of their own, while larger ones share the dialogs' picture.
 */
#include "loopwarden/qt/InterfacePicture.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QtMath>

namespace loopwarden {

namespace {

// All drawing happens in a 256 x 256 design square; the painter scales it.
constexpr qreal kDesign = 256;
constexpr qreal kSocketY = 104;
constexpr qreal kSocketRadius = 25;
// The sockets stand 74 units apart, which with a radius of 25 leaves 24 between neighbours.
const QPointF kInSocket(54, kSocketY);
const QPointF kOutSocket(128, kSocketY);
const QPointF kThruSocket(202, kSocketY);

void paintPanel(QPainter& p, bool detailed)
{
    const QRectF panel(10, 44, 236, 110);
    QLinearGradient metal(panel.topLeft(), panel.bottomLeft());
    metal.setColorAt(0, QColor(86, 92, 102));
    metal.setColorAt(0.5, QColor(52, 56, 63));
    metal.setColorAt(1, QColor(34, 37, 42));
    p.setPen(QPen(QColor(20, 22, 26), 2));
    p.setBrush(metal);
    p.drawRoundedRect(panel, 10, 10);
    // Bright top edge of the casing.
    p.setPen(QPen(QColor(150, 158, 170), 1.5));
    p.drawLine(QPointF(20, 46), QPointF(236, 46));

    if (!detailed)
        return;
    // Screws in the corners.
    for (const QPointF& at : {QPointF(21, 55), QPointF(235, 55), QPointF(21, 143), QPointF(235, 143)}) {
        // The bright spot lies up and left of the centre, as on the socket rings and plug heads,
        // so that the light falls from one side throughout.
        QRadialGradient head(at - QPointF(1.5, 1.5), 5);
        head.setColorAt(0, QColor(220, 224, 230));
        head.setColorAt(1, QColor(110, 116, 126));
        p.setPen(QPen(QColor(30, 32, 36), 1));
        p.setBrush(head);
        p.drawEllipse(at, 4.5, 4.5);
        p.drawLine(at + QPointF(-3, 3), at + QPointF(3, -3));
    }
}

// A five-pin DIN socket: silver ring, black hole, pins in a half circle and
// the key notch below.
void paintSocket(QPainter& p, const QPointF& centre, bool detailed)
{
    // The gradient's radius is 35. The rim point farthest from the shifted centre is about 25 +
    // 8.5 = 33.5 away, so the shading reaches the whole ring.
    QRadialGradient ring(centre - QPointF(6, 6), kSocketRadius * 1.4);
    ring.setColorAt(0, QColor(238, 240, 244));
    ring.setColorAt(1, QColor(120, 126, 136));
    p.setPen(QPen(QColor(20, 22, 26), 1.5));
    p.setBrush(ring);
    p.drawEllipse(centre, kSocketRadius, kSocketRadius);
    p.setBrush(QColor(16, 16, 18));
    p.drawEllipse(centre, kSocketRadius - 6, kSocketRadius - 6);
    if (!detailed)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 170, 90));
    // The y axis points down, so these angles run over the upper half: 180 is the left pin, 270
    // the top one and 0 the right one.
    for (int degrees : {180, 225, 270, 315, 0}) {
        const qreal a = qDegreesToRadians(static_cast<qreal>(degrees));
        p.drawEllipse(centre + QPointF(std::cos(a), std::sin(a)) * 11, 2.2, 2.2);
    }
    p.setBrush(QColor(60, 64, 70));
    // The notch ends 13 + 6 = 19 units below the centre, which is the radius of the black hole (25
    // - 6).
    p.drawRect(QRectF(centre.x() - 2.5, centre.y() + 13, 5, 6));
}

void paintLabel(QPainter& p, const QPointF& socket, const QString& text)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The size is in design units and scales with the picture: 10 becomes 5 when the side is 128.
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(236, 238, 242));
    // The box is as wide as the socket spacing, 74, so neighbouring labels touch but never
    // overlap. It ends at 72, above the sockets' upper edge at 79.
    p.drawText(QRectF(socket.x() - 37, 58, 74, 14), Qt::AlignCenter, text);
}

// The head of a plug sitting in a socket, its boot pointing down.
void paintPlug(QPainter& p, const QPointF& socket)
{
    // The boot reaches 42 units below the socket's centre and the cable ends at 40, so a plug
    // painted after the cable hides its round end.
    const QRectF boot(socket.x() - 11, socket.y() + 8, 22, 34);
    QLinearGradient rubber(boot.topLeft(), boot.topRight());
    rubber.setColorAt(0, QColor(40, 40, 44));
    rubber.setColorAt(0.4, QColor(96, 98, 104));
    rubber.setColorAt(1, QColor(30, 30, 34));
    p.setPen(QPen(QColor(10, 10, 12), 1.5));
    p.setBrush(rubber);
    p.drawRoundedRect(boot, 5, 5);

    QRadialGradient head(socket - QPointF(5, 5), 24);
    head.setColorAt(0, QColor(120, 122, 128));
    head.setColorAt(1, QColor(28, 28, 32));
    p.setBrush(head);
    // A radius of 20 covers the hole, whose radius is 19, and leaves the silver ring showing
    // around the plug.
    p.drawEllipse(socket, kSocketRadius - 5, kSocketRadius - 5);
    p.setPen(QPen(QColor(150, 152, 158), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(socket, kSocketRadius - 10, kSocketRadius - 10);
}

// The cable: out of the MIDI OUT plug, down in a loop, and up into MIDI IN.
void paintCable(QPainter& p)
{
    QPainterPath cable;
    cable.moveTo(kOutSocket + QPointF(0, 40));
    // The two curves meet at (14, 190). The first arrives in direction (20, -60) and the second
    // leaves in direction (12, -30), close enough to look like one bend. Keep the control points
    // on both sides of the joint in line when moving it.
    cable.cubicTo(QPointF(kOutSocket.x(), 250), QPointF(kInSocket.x() - 60, 250), QPointF(kInSocket.x() - 40, 190));
    cable.cubicTo(QPointF(kInSocket.x() - 28, 160), QPointF(kInSocket.x(), 175), kInSocket + QPointF(0, 40));
    p.setBrush(Qt::NoBrush);
    // One path is stroked three times, widest first: 10 under 6 leaves a dark edge of 2 units on
    // each side, and the thin light line comes on top.
    p.setPen(QPen(QColor(14, 14, 16), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(70, 74, 84), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(130, 136, 150), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Shifts the highlight up and left. It is shifted back by hand afterwards, since the plugs are
    // drawn next with the same painter.
    p.translate(-1.5, -1.5);
    p.drawPath(cable);
    p.translate(1.5, 1.5);
}

// The icon's small sizes (up to 32 pixels), in a 32 x 32 design square: the
// panel fills the square, the three sockets fill its width, and a light
// cable loops from MIDI OUT (the middle one) to MIDI IN (the left one).
constexpr qreal kSmallDesign = 32;
constexpr int kLargestSmallIcon = 32;

void paintSmallIcon(QPainter& p, qreal side)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / kSmallDesign, side / kSmallDesign);

    // Inset by half the pen's width, so the outline ends exactly at the edge: 0.5 + 31 + 0.5 = 32.
    const QRectF panel(0.5, 0.5, 31, 31);
    QLinearGradient metal(panel.topLeft(), panel.bottomLeft());
    metal.setColorAt(0, QColor(96, 102, 114));
    metal.setColorAt(1, QColor(34, 37, 42));
    p.setPen(QPen(QColor(20, 22, 26), 1));
    p.setBrush(metal);
    p.drawRoundedRect(panel, 5, 5);

    // Centres 9.5 apart with a radius of 5 make the rings overlap slightly, and the one drawn
    // later lies on top.
    const QPointF in(6.5, 10);
    const QPointF out(16, 10);
    const QPointF thru(25.5, 10);
    for (const QPointF& socket : {in, out, thru}) {
        p.setPen(QPen(QColor(20, 22, 26), 0.8));
        p.setBrush(QColor(226, 229, 235));
        p.drawEllipse(socket, 5, 5);
        p.setBrush(QColor(16, 16, 18));
        p.drawEllipse(socket, 3, 3);
    }

    QPainterPath cable;
    cable.moveTo(out + QPointF(0, 3));
    cable.cubicTo(QPointF(out.x() + 2, 31), QPointF(in.x() - 5, 29), in + QPointF(0, 3));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(14, 14, 16), 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(200, 206, 218), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    // The plugs' heads in MIDI IN and MIDI OUT.
    for (const QPointF& plug : {in, out}) {
        p.setPen(QPen(QColor(200, 206, 218), 1));
        p.setBrush(QColor(60, 62, 68));
        p.drawEllipse(plug, 3, 3);
    }
    p.restore();
}

} // namespace

void paintInterfacePicture(QPainter& painter, const QRectF& square)
{
    // The shorter side decides, so the picture keeps its shape in a rectangle that is not square.
    const qreal scale = std::min(square.width(), square.height()) / kDesign;
    // Both limits compare the shorter side in the painter's units: at 64 there are screws and pins
    // but no labels, and below 40 neither.
    const bool labelled = scale * kDesign >= 128;
    const bool detailed = scale * kDesign >= 40;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Centres the picture. In a rectangle of 200 x 128 at the origin the scale is 0.5, and the
    // corner moves to (100 - 64, 64 - 64) = (36, 0).
    painter.translate(square.center() - QPointF(kDesign, kDesign) * scale / 2);
    painter.scale(scale, scale);

    paintPanel(painter, detailed);
    for (const QPointF& socket : {kInSocket, kOutSocket, kThruSocket})
        paintSocket(painter, socket, detailed);
    if (labelled) {
        paintLabel(painter, kInSocket, QStringLiteral("MIDI IN"));
        paintLabel(painter, kOutSocket, QStringLiteral("MIDI OUT"));
        paintLabel(painter, kThruSocket, QStringLiteral("MIDI THRU"));
    }
    paintCable(painter);
    paintPlug(painter, kOutSocket);
    paintPlug(painter, kInSocket);
    painter.restore();
}

QImage interfacePicture(int side, qreal devicePixelRatio)
{
    const int pixels = qRound(side * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the drawing does not cover the corners.
    image.fill(Qt::transparent);
    // Must be set before the painter opens: the painter then counts in units of side, not in
    // pixels, and the square below fills the image.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    paintInterfacePicture(painter, QRectF(0, 0, side, side));
    return image;
}

QImage iconPicture(int side)
{
    // Of the sizes in applicationIconSizes, 16, 24 and 32 take the small drawing; 48 and 64 get
    // the full picture without labels, 128 and 256 with them.
    if (side > kLargestSmallIcon)
        return interfacePicture(side);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintSmallIcon(painter, side);
    return image;
}

const QList<int>& applicationIconSizes()
{
    static const QList<int> sizes = {16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

// Draws each size separately instead of shrinking one image. QPixmap needs a running GUI
// application, so call this only once the QApplication exists, as the body of CLoopwardenApp's
// constructor does.
QIcon applicationIcon()
{
    QIcon icon;
    for (int side : applicationIconSizes())
        icon.addPixmap(QPixmap::fromImage(iconPicture(side)));
    return icon;
}

} // namespace loopwarden
