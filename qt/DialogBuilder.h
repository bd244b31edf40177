#pragma once

#include <map>

#include "layout/DialogLayout.h"

class QDialog;
class QLabel;
class QWidget;

// The controls of a dialog built from its layout, by identifier; the picture
// of the layout, if it has one, for its owner to draw.
struct BuiltControls {
    std::map<int, QWidget*> byId;
    QLabel* picture = nullptr;

    template <typename Widget>
    Widget* control(int id) const
    {
        return static_cast<Widget*>(byId.at(id));
    }
};

// Gives `dialog` the layout's font, size and caption and makes its controls,
// in template order, placed through DialogUnits. Each control with an
// identifier has that number as its object name; the picture is called
// "picture". The tab order is that of the rows with layout::kTabStop; other
// controls that could take the focus take it only from a click.
BuiltControls buildDialog(QDialog& dialog, const layout::DialogLayout& layout);
