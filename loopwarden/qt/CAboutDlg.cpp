#include "loopwarden/qt/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "loopwarden/TesterView.h"
#include "qt/DialogUnits.h"
#include "loopwarden/qt/InterfacePicture.h"

using namespace loopwarden;

namespace {

QLabel* addCentredText(QWidget* parent, const QRect& geometry, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : AboutBox(parent)
{
    setWindowTitle(QStringLiteral("About Loopwarden"));
    setFont(dialogFont());
    const DialogUnits du(font());
    setFixedSize(du.x(160), du.y(103));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setGeometry(du.rect(58, 7, 44, 41));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QPixmap::fromImage(interfacePicture(64, devicePixelRatioF())));

    addCentredText(this, du.rect(7, 54, 146, 8), QStringLiteral("Loopwarden"));
    m_version = addCentredText(this, du.rect(7, 66, 146, 8), {});
    m_version->setObjectName(QString::number(kVersionText));
    addCentredText(
        this, du.rect(7, 78, 146, 18),
        QStringLiteral("Checks a MIDI interface with a loopback cable\nbefore Brelkin instruments are updated."));

    // The default OK button stays hidden; Enter ends the box all the same (AboutBox).
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setGeometry(du.rect(7, 7, 48, 16));
    ok->setDefault(true);
    ok->hide();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    OnInitDialog();
}

void CAboutDlg::OnInitDialog()
{
    m_version->setText(QStringLiteral("Version 1.2"));
}
