/*
 * Builds the about box from a layout description, fits the plug picture to its control and writes
 * the version text last.
 */
#include "ferrowick/qt/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "ferrowick/DumpView.h"
#include "ferrowick/dialog_layout.h"
#include "ferrowick/qt/Pictures.h"
#include "ferrowick/window_texts.h"
#include "qt/DialogBuilder.h"

CAboutDlg::CAboutDlg(QWidget* parent) : AboutBox(parent)
{
    const BuiltControls controls = buildDialog(*this, ferrowick::aboutBoxLayout());
    // Drawn for the space inside the edge, so that none of it is cut off.
    const QSize inside = controls.picture->contentsRect().size();
    // The shorter side decides: a space of 60 by 48 gets a picture of 48.
    controls.picture->setPixmap(midiPlugPicture(std::min(inside.width(), inside.height()), devicePixelRatioF()));
    connect(controls.control<QPushButton>(1), &QPushButton::clicked, this, &QDialog::accept);
    m_versionText = controls.control<QLabel>(ferrowick::kVersionText);
    // Has to follow the lookup above, since OnInitDialog writes through m_versionText.
    OnInitDialog();
}

void CAboutDlg::OnInitDialog()
{
    m_versionText->setText(QString::fromLatin1(kVersionString));
}
