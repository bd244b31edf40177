#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

class QWidget;

// Lets a dialog built at its template's size grow: the template size stays
// its default and its smallest, and a larger size goes to one control and
// the controls around it (layout::stretched).
class Stretcher {
public:
    // Remembers the template places of the dialog's controls, as built, and
    // makes the dialog resizable down to its template size.
    void record(QWidget& dialog, const QWidget& grower);
    // Places every control for the dialog's new size.
    void apply(QSize size) const;

private:
    QSize m_templateSize;
    QRect m_grower;
    std::vector<std::pair<QPointer<QWidget>, QRect>> m_places;
};
