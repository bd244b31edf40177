#include "ferrowick/qt/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "ferrowick/DumpView.h"
#include "qt/DialogUnits.h"
#include "ferrowick/qt/FerrowickTexts.h"
#include "ferrowick/qt/Pictures.h"

CAboutDlg::CAboutDlg(QWidget* parent) : AboutBox(parent)
{
    setFont(dialogFont(QStringLiteral("MS Shell Dlg")));
    const DialogUnits du(font());
    setFixedSize(du.x(160), du.y(103));
    setWindowTitle(QStringLiteral("About Ferrowick"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setLineWidth(1);
    picture->setGeometry(du.rect(58, 7, 43, 39));
    // Drawn for the space inside the edge, so that none of it is cut off.
    const QSize inside = picture->contentsRect().size();
    picture->setPixmap(midiPlugPicture(std::min(inside.width(), inside.height()), devicePixelRatioF()));

    auto centred = [&](const QString& text, int y, int height) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(du.rect(7, y, 146, height));
        return label;
    };
    centred(QStringLiteral("Ferrowick"), 54, 8);
    centred(QStringLiteral("Copyright \u00a9 the Ferrowick developers\nA dump utility for Brelkin instruments"), 78,
            18);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(du.rect(7, 7, 50, 16));
    ok->hide();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_versionText = centred(QStringLiteral("versions string"), 66, 8);
    m_versionText->setObjectName(QString::number(ferrowick::kVersionText));
    OnInitDialog();
}

void CAboutDlg::OnInitDialog()
{
    m_versionText->setText(QString::fromLatin1(kVersionString));
}
