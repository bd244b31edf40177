/*
 * Measures the font once, in the constructor, and converts with integers from the two sizes kept,
 * so a changed font needs a new DialogUnits.
 */
#include "qt/DialogUnits.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

// Rounded to the nearest pixel, as MulDiv does.
int scaled(int units, int base, int divisor)
{
    // Half the divisor rounds the quotient: 7 units at width 6 give (42 + 2) / 4 = 11, for 10.5.
    return (units * base + divisor / 2) / divisor;
}

} // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing 52 letters' width by 26 gives twice the average, which is then halved with
    // rounding: 312 gives 12, then 13 / 2 = 6.
    m_charWidth = (alphabetWidth / 26 + 1) / 2;
    m_fontHeight = metrics.height();
}

int DialogUnits::x(int units) const
{
    return scaled(units, m_charWidth, 4);
}

int DialogUnits::y(int units) const
{
    return scaled(units, m_fontHeight, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return {x(left), y(top), x(width), y(height)};
}

QFont dialogFont(const QString& family, int pointSize)
{
    QFont font(family);
    font.setPointSize(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void centreLabelOn(QLabel* label, const QWidget* control)
{
    const QRect beside = control->geometry();
    label->setGeometry(label->x(), beside.y(), label->width(), beside.height());
    label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}
