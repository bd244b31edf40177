#pragma once

#include <QFont>
#include <QRect>

class QLabel;
class QWidget;

// Converts dialog units, in which the dialogs' layout is given, to pixels of
// the dialog's font: x pixels = x units * average character width / 4,
// y pixels = y units * font height / 8. The average width is taken over the
// 52 letters of the alphabet, as the classic dialog manager does.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int left, int top, int width, int height) const;

    int averageCharWidth() const { return m_charWidth; }
    int fontHeight() const { return m_fontHeight; }

private:
    int m_charWidth;
    int m_fontHeight;
};

// A dialog font by name and size, or what the system offers in its place.
QFont dialogFont(const QString& family = QStringLiteral("Tahoma"), int pointSize = 8);

// A label beside a control that is taller than the label: the label takes
// the control's top and height and centres its text in them, so that its
// text stands level with the control's.
void centreLabelOn(QLabel* label, const QWidget* control);
