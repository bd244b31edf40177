/*
 * Measures the font once, then converts units with integer arithmetic, rounding to the nearest
 * pixel.
 */
#include "ferrowick/qt/DialogUnits.h"

#include <QFontMetrics>

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average over the alphabet, rounded, as dialog templates measure it.
    const int alphabetWidth = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // For 52 letters 364 pixels wide, 364 / 26 is 14 and (14 + 1) / 2 gives 7.
    m_averageCharWidth = (alphabetWidth / 26 + 1) / 2;
    m_fontHeight = metrics.height();
}

int DialogUnits::x(int units) const
{
    // With an average width of 7, 10 units give 72 / 4, or 18 pixels.
    return (units * m_averageCharWidth + 2) / 4;
}

int DialogUnits::y(int units) const
{
    return (units * m_fontHeight + 4) / 8;
}

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return QRect(x(left), y(top), x(width), y(height));
}
