/*
 * Turns the rows of a layout into child widgets of a dialog. buildDialog sets the font first,
 * because every pixel size derives from it, then has newControl make and place each row's widget
 * and applies the row's style bits for focus and visibility. Labels that stand beside a control
 * and the tab order wait until after the loop, when the widgets they refer to exist. The dialog
 * owns the widgets as their parent; the result only points at them, so it must not be used after
 * the dialog is gone.
 */
#include "qt/DialogBuilder.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <vector>

#include "qt/DialogUnits.h"

using namespace layout;

namespace {

// Right wins when a row sets both horizontal bits, left applies when it sets neither, and without
// kMiddle the text stands at the top.
Qt::Alignment labelAlignment(unsigned style)
{
    Qt::Alignment alignment = Qt::AlignLeft;
    if (style & kAlignRight)
        alignment = Qt::AlignRight;
    else if (style & kAlignCentre)
        alignment = Qt::AlignHCenter;
    return alignment | ((style & kMiddle) ? Qt::AlignVCenter : Qt::AlignTop);
}

QTreeView* newListView(QWidget* dialog)
{
    auto* list = new QTreeView(dialog);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true); // keeps 100,000 rows cheap
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows stay in the model's order: sorting is off, and the header takes neither clicks nor
    // drags.
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return list;
}

// The row's height is that of the choice's opened list.
QComboBox* newChoice(const ControlRow& row, const DialogUnits& du, QWidget* dialog)
{
    auto* choice = new QComboBox(dialog);
    const int closedHeight = (row.style & kButtonHigh) ? du.y(12) : choice->sizeHint().height();
    choice->setGeometry(du.x(row.x), du.y(row.y), du.x(row.width), closedHeight);
    // What the closed box leaves of the row's height is for the list: 120 pixels in all, 24 closed
    // and 16 a line give (120 - 24) / 16 = 6 entries. The lower bound of 1 covers rows no higher
    // than the box itself.
    const int listHeight = du.y(row.height) - choice->height();
    choice->setMaxVisibleItems(std::max(1, listHeight / du.fontHeight()));
    if (row.style & kScrolls) {
        // Without elision a long name keeps its full width, and the list scrolls sideways to show
        // it.
        choice->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        choice->view()->setTextElideMode(Qt::ElideNone);
    }
    return choice;
}

// Makes the widget of one row and places it, or returns null for a line,
// which is placed here and never addressed.
QWidget* newControl(const ControlRow& row, const DialogUnits& du, QDialog& dialog)
{
    const QString text = QString::fromUtf8(row.text);
    const QRect area = du.rect(row.x, row.y, row.width, row.height);
    QWidget* widget = nullptr;
    switch (row.kind) {
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(&dialog);
        edit->setReadOnly(row.style & kReadOnly);
        widget = edit;
        break;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(text, &dialog);
        label->setAlignment(labelAlignment(row.style));
        label->setWordWrap(row.style & kWordWrap);
        widget = label;
        break;
    }
    case ControlKind::Line: {
        auto* line = new QFrame(&dialog);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(area.x(), area.y(), area.width(), 2); // an etched line: two pixels
        // Null makes buildDialog skip the rest of the row, so an identifier or a focus or hidden
        // bit on a line has no effect.
        return nullptr;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(text, &dialog);
        // Qt makes the push buttons of a dialog auto-default, so a focused one would take Enter if
        // this were not turned off.
        if (row.style & kDefault)
            button->setDefault(true);
        else
            button->setAutoDefault(false); // Enter presses no button
        widget = button;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(text, &dialog);
        if (row.style & kTextLeft)
            box->setLayoutDirection(Qt::RightToLeft); // against the right edge, box last
        // The box's indicator is taller than a line of text.
        box->setGeometry(area.adjusted(0, -2, 0, 2));
        // Returned here, since the shared setGeometry at the end would undo the taller area.
        return box;
    }
    case ControlKind::Choice: return newChoice(row, du, &dialog);
    case ControlKind::Frame: widget = new QGroupBox(&dialog); break;
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(&dialog);
        bar->setTextVisible(false);
        widget = bar;
        break;
    }
    case ControlKind::ListView: widget = newListView(&dialog); break;
    case ControlKind::Picture: {
        auto* picture = new QLabel(&dialog);
        picture->setObjectName(QStringLiteral("picture"));
        picture->setAlignment(Qt::AlignCenter);
        if (row.style & kSunken) {
            picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            picture->setLineWidth(1);
        }
        widget = picture;
        break;
    }
    }
    // A kind added to the switch must set `widget` or return by itself, because there is no null
    // test here.
    widget->setGeometry(area);
    return widget;
}

} // namespace

BuiltControls buildDialog(QDialog& dialog, const DialogLayout& layout)
{
    dialog.setFont(dialogFont(QString::fromLatin1(layout.fontName), layout.pointSize));
    const DialogUnits du(dialog.font());
    dialog.setFixedSize(du.x(layout.width), du.y(layout.height));
    dialog.setWindowTitle(QString::fromUtf8(layout.caption));

    BuiltControls built;
    std::vector<QWidget*> tabStops;
    std::vector<std::pair<QLabel*, int>> labels; // and the control each names
    for (const ControlRow& row : layout.controls) {
        QWidget* widget = newControl(row, du, dialog);
        if (!widget)
            continue;
        if (row.kind == ControlKind::Frame)
            widget->lower(); // behind the controls it frames, so it takes no clicks from them
        if (row.kind == ControlKind::Picture)
            built.picture = static_cast<QLabel*>(widget);
        // The cast is unchecked: only rows that make a QLabel may set `beside`.
        if (row.beside != 0)
            labels.emplace_back(static_cast<QLabel*>(widget), row.beside);
        if (row.style & kTabStop)
            tabStops.push_back(widget);
        else if (widget->focusPolicy() & Qt::TabFocus)
            widget->setFocusPolicy(Qt::ClickFocus);
        // An explicit hide lasts when the dialog is shown later; its owner must show the control
        // itself.
        if (row.style & kHidden)
            widget->hide();
        // A control with identifier 0 cannot be looked up later. Identifiers must be unique, or
        // the later row takes the earlier one's place in the map.
        if (row.id != 0) {
            widget->setObjectName(QString::number(row.id));
            built.byId[row.id] = widget;
        }
    }
    // A label may come before the control it names.
    for (const auto& [label, id] : labels)
        centreLabelOn(label, built.byId.at(id));
    // Each call puts the second widget after the first, so the pairs must go in row order: stops
    // A, B, C give (A, B), then (B, C).
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    return built;
}
