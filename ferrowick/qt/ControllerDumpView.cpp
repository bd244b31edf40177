// The DumpView side of Ferrowick's main dialog: what the document and the
// procedures show, and what they ask the user.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/TransmitSchedule.h"
#include "ferrowick/dialog_layout.h"
#include "ferrowick/window_texts.h"
#include "ferrowick/qt/Controller.h"
#include "ferrowick/qt/EventsTableModel.h"
#include "ferrowick/qt/FieldText.h"
#include "qt/BackendOption.h"
#include "qt/DialogThread.h"

using namespace ferrowick;

namespace {

constexpr int kNumberColumnWidth = kEventsColumnWidths[EventsTableModel::NumberColumn]; // pixels
constexpr int kRowsThatFitTheNumberColumn = 1000;

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Information: break;
    }
    return QMessageBox::Information;
}

} // namespace

// --- DumpView ---

void Controller::showCaption(const std::string& title)
{
    QString caption = fromBytes(title);
    // Nobody is to take the simulated ports for real ones.
    if (simulatedKorvelInstalled())
        caption += QString::fromLatin1(kSimulatedCaptionSuffix);
    setWindowTitle(caption);
}

namespace {

// A fresh reception's placeholder words are shown as placeholder text, so
// that nobody takes them for the dump's own texts.
void showField(QLineEdit& field, const std::string& text, const char* placeholder)
{
    const bool isPlaceholder = text == placeholder;
    field.setText(isPlaceholder ? QString() : fromBytes(text));
    field.setPlaceholderText(isPlaceholder ? QString::fromLatin1(placeholder) : QString());
}

} // namespace

void Controller::showTrackName(const std::string& text)
{
    showField(*m_trackNameField, text, kTrackNamePlaceholder);
}

void Controller::showInstrument(const std::string& text)
{
    showField(*m_instrumentField, text, kInstrumentPlaceholder);
}

void Controller::showDumpType(const std::string& name)
{
    m_dumpTypeField->setText(fromBytes(name));
}

void Controller::setControlEnabled(int controlId, bool enabled)
{
    const auto found = m_controls.find(controlId);
    if (found == m_controls.end())
        return;
    if (controlId == kTransmitButton) {
        // While a transmission runs, Transmit is its Stop button.
        const bool stop = m_procedures.isTransmitting();
        static_cast<QPushButton*>(found->second)->setText(QString::fromLatin1(stop ? kStopText : kTransmitText));
        enabled = enabled || stop;
    }
    found->second->setEnabled(enabled);
}

void Controller::showEvents(BrelkinDumptype& rows)
{
    m_eventsModel->setRows(&rows);
    // "No." grows to fit the largest row number; short lists keep their 35 pixels.
    const int rowCount = m_eventsModel->rowCount(QModelIndex());
    if (rowCount >= kRowsThatFitTheNumberColumn) {
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_eventsList) + 1;
        const int needed =
            m_eventsList->fontMetrics().horizontalAdvance(QString::number(rowCount - 1)) + 2 * margin + 2;
        m_eventsList->setColumnWidth(EventsTableModel::NumberColumn, std::max(kNumberColumnWidth, needed));
    } else {
        m_eventsList->setColumnWidth(EventsTableModel::NumberColumn, kNumberColumnWidth);
    }
}

void Controller::showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), fromBytes(caption), fromBytes(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText); // a file name with "<b>" in it is a name, not markup
    box.exec();
}

void Controller::showTransmitProgress(const TransmitProgress& progress)
{
    // The percentage and the time left, in the bar.
    m_progressBar->setFormat(QString::fromStdString(progressText(progress)));
    m_progressBar->setTextVisible(true);
}

bool Controller::askQuestion(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, fromBytes(caption), fromBytes(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No); // Enter alone never says yes
    return box.exec() == QMessageBox::Yes;
}

bool Controller::askReady(const std::string& prompt)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Ready?"), fromBytes(prompt),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel); // also the close box
    return box.exec() == QMessageBox::Ok;
}

UnsavedDumpAnswer Controller::askSaveUnsavedDump(const std::string& question)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kApplicationCaption),
                    QString::fromLatin1(question.c_str()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("unsaved"));
    // The same words on every desktop, as the question names them.
    box.button(QMessageBox::Save)->setText(QStringLiteral("Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Discard"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return UnsavedDumpAnswer::Save;
    case QMessageBox::Discard: return UnsavedDumpAnswer::Discard;
    default: return UnsavedDumpAnswer::Cancel;
    }
}

void Controller::setStatus(const std::string& text)
{
    // While it waits for the instrument, the bar says what to do.
    if (text == kWaitingForDataStatus) {
        m_progressBar->setFormat(QString::fromLatin1(kStartTheDumpHint));
        m_progressBar->setTextVisible(true);
    } else if (m_progressBar->format() == QString::fromLatin1(kStartTheDumpHint)) {
        m_progressBar->setTextVisible(false);
        m_progressBar->resetFormat();
    }
    m_statusText->setText(fromBytes(text));
    m_statusText->repaint();
}

void Controller::setProgressRange(int low, int high)
{
    m_progressLow = low;
    m_progressHigh = std::max(low, high);
    // An empty range would make the bar a busy indicator: keep it a bar.
    m_progressBar->setRange(low, std::max(low + 1, high));
    setProgressPosition(m_progressPosition);
}

void Controller::setProgressPosition(int position)
{
    m_progressPosition = std::clamp(position, m_progressLow, m_progressHigh);
    m_progressBar->setValue(m_progressPosition);
}

int Controller::progressPosition()
{
    return m_progressPosition;
}

void Controller::showProgress(bool visible)
{
    if (!visible)
        m_progressBar->setTextVisible(false); // the figures belong to one transmission
    m_progressBar->setVisible(visible);
}

int Controller::selectedInputPort()
{
    return std::max(0, m_inputPortChoice->currentIndex());
}

int Controller::selectedOutputPort()
{
    return std::max(0, m_outputPortChoice->currentIndex());
}

int Controller::selectedChannel()
{
    return std::clamp(m_channelChoice->currentIndex(), 0, 15);
}

void Controller::setTimerPeriod(int milliseconds)
{
    m_timer.start(milliseconds);
}

void Controller::runOnUi(const std::function<void()>& work)
{
    runOnDialogThread(*this, work);
}
