/*
 * Builds the about box from its layout table and keeps the version label, which OnInitDialog then
 * fills; the label must be looked up before that call.
 */
#include "loopwarden/qt/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "loopwarden/TesterView.h"
#include "loopwarden/dialog_layout.h"
#include "loopwarden/qt/InterfacePicture.h"
#include "qt/DialogBuilder.h"

using namespace loopwarden;

CAboutDlg::CAboutDlg(QWidget* parent) : AboutBox(parent)
{
    const BuiltControls controls = buildDialog(*this, aboutBoxLayout());
    // At a pixel ratio of 2 the image has 128 pixels a side but still counts as 64, so its sockets
    // carry no labels.
    controls.picture->setPixmap(QPixmap::fromImage(interfacePicture(64, devicePixelRatioF())));
    // The default OK button stays hidden; Enter ends the box all the same (AboutBox).
    connect(controls.control<QPushButton>(1), &QPushButton::clicked, this, &QDialog::accept);
    m_version = controls.control<QLabel>(kVersionText);
    OnInitDialog();
}

void CAboutDlg::OnInitDialog()
{
    m_version->setText(QString::fromLatin1(kVersionString));
}
