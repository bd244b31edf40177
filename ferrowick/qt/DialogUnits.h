#pragma once

#include <QFont>
#include <QRect>

// Converts dialog units to pixels for one dialog font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth
// of its height. Layouts given in dialog units so keep their proportions
// with whatever font stands in for the one they were drawn for.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int left, int top, int width, int height) const;

    int averageCharWidth() const { return m_averageCharWidth; }
    int fontHeight() const { return m_fontHeight; }

private:
    int m_averageCharWidth;
    int m_fontHeight;
};
