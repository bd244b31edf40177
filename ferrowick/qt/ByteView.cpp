#include "ferrowick/qt/ByteView.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "ferrowick/ByteRows.h"

ByteView::ByteView(const midi::event& message, std::size_t number, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("byteView"));
    setWindowTitle(QStringLiteral("Message %1: %2 bytes").arg(number).arg(message.size()));

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("bytes"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // One block per row: the text edit lays out only the rows it shows, so a
    // message of 262,144 bytes opens at once.
    const std::string rows = ferrowick::byteRows(message);
    m_text->setPlainText(QString::fromLatin1(rows.data(), static_cast<qsizetype>(rows.size()) - 1));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);

    // Wide enough for a whole row beside the scroll bar, and 24 rows high.
    const QFontMetrics metrics(m_text->font());
    const std::vector<std::uint8_t> fullRow(ferrowick::kBytesPerRow);
    const int rowWidth = metrics.horizontalAdvance(QString::fromLatin1(ferrowick::byteRow(fullRow, 0).c_str()));
    m_text->setMinimumWidth(rowWidth + 2 * m_text->frameWidth() + 2 * int(m_text->document()->documentMargin()) + 24);
    m_text->setMinimumHeight(metrics.lineSpacing() * 24);
}
