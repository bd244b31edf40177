/*
 * Keeps the places of a dialog's direct children and computes new ones from them. record() must
 * come first, while the dialog has its template size; apply() starts from the recorded places, not
 * the current ones, so repeated resizing adds up no rounding errors.
 */
#include "qt/Stretcher.h"

#include <QWidget>

#include "layout/stretch_rule.h"

namespace {

layout::Box boxOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

void Stretcher::record(QWidget& dialog, const QWidget& grower)
{
    m_templateSize = dialog.size();
    m_grower = grower.geometry();
    m_places.clear();
    for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_places.emplace_back(control, control->geometry());
    dialog.setMinimumSize(m_templateSize);
    // A fixed size is a maximum equal to the minimum, so the maximum must be lifted too.
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void Stretcher::apply(QSize size) const
{
    const layout::Size templateSize{m_templateSize.width(), m_templateSize.height()};
    for (const auto& [control, place] : m_places) {
        // The QPointer turns null when its control is deleted.
        if (!control)
            continue;
        const layout::Box box =
            layout::stretchedTo(boxOf(place), boxOf(m_grower), templateSize, {size.width(), size.height()});
        control->setGeometry(box.x, box.y, box.width, box.height);
    }
}
