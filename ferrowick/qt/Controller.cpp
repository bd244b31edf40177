#include "ferrowick/qt/Controller.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/dialog_layout.h"
#include "ferrowick/window_texts.h"
#include "ferrowick/qt/ByteView.h"
#include "ferrowick/qt/CAboutDlg.h"
#include "qt/BackendOption.h"
#include "qt/DialogBuilder.h"
#include "qt/DialogThread.h"
#include "qt/DialogUnits.h"
#include "qt/MainDialog.h"
#include "qt/PortList.h"
#include "ferrowick/qt/EventsTableModel.h"
#include "ferrowick/qt/Pictures.h"
#include "midi/text_encoding.h"
#include "ports/port_lists.h"

using namespace ferrowick;

namespace {

constexpr int kNumberColumnWidth = kEventsColumnWidths[EventsTableModel::NumberColumn]; // pixels
constexpr int kRowsThatFitTheNumberColumn = 1000;

// The document's texts are bytes: UTF-8, or shown as Latin-1 where they are
// not valid UTF-8 (the document keeps those bytes until the user edits the
// text). What the user types is stored as UTF-8, so no character is lost.
QString fromBytes(const std::string& text)
{
    return QString::fromStdString(midi::utf8FromStoredText(text));
}

std::string toBytes(const QString& text)
{
    return text.toStdString();
}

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

Controller::Controller(QWidget* parent) : QDialog(parent), m_document(*this), m_procedures(m_document, *this, m_tones)
{
    createControls();
    connect(&m_timer, &QTimer::timeout, this, &Controller::OnTimer);
    OnInitDialog();
}

Controller::~Controller()
{
    // The rows refer to the document's dump type, which goes before the
    // widgets do: let go of them while the document still lives.
    m_eventsModel->setRows(nullptr);
}

namespace {

// The buttons' handlers, by identifier.
const std::pair<int, void (Controller::*)()> kButtonHandlers[] = {
    {kClearButton, &Controller::OnClear},       {kReceiveButton, &Controller::OnReceive},
    {kTransmitButton, &Controller::OnTransmit}, {kOpenButton, &Controller::OnOpen},
    {kSaveAsButton, &Controller::OnSaveAs},
};

} // namespace

void Controller::createControls()
{
    m_controls = buildDialog(*this, mainDialogLayout()).byId;
    setWindowFlags(mainDialogWindowFlags());

    m_trackNameField = control<QLineEdit>(kTrackNameField);
    m_instrumentField = control<QLineEdit>(kInstrumentField);
    m_dumpTypeField = control<QLineEdit>(kDumpTypeField);
    m_inputPortChoice = control<QComboBox>(kInputPortChoice);
    m_outputPortChoice = control<QComboBox>(kOutputPortChoice);
    m_channelChoice = control<QComboBox>(kChannelChoice);
    m_progressBar = control<QProgressBar>(kProgressBar);
    m_versionText = control<QLabel>(kVersionText);
    m_statusText = control<QLabel>(kStatusText);
    m_eventsList = control<QTreeView>(kEventsList);
    m_eventsModel = new EventsTableModel(this);
    m_eventsList->setModel(m_eventsModel);

    for (const auto& [id, handler] : kButtonHandlers)
        connect(control<QPushButton>(id), &QPushButton::clicked, this, handler);
    for (int channel = 1; channel <= 16; ++channel)
        m_channelChoice->addItem(QString::number(channel));
    // A double click on a row, or Enter on the selected row, shows its bytes.
    connect(m_eventsList, &QAbstractItemView::activated, this, &Controller::showBytes);

    // The edit fields are the document's texts from the moment the user types.
    connect(m_trackNameField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.setTrackName(toBytes(text)); });
    connect(m_instrumentField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.setInstrument(toBytes(text)); });
}

void Controller::OnInitDialog()
{
    setWindowIcon(ferrowickIcon());
    m_versionText->setText(QString::fromLatin1(kVersionString));
    m_statusText->setText(QString());
    m_progressBar->hide();
    m_channelChoice->setCurrentIndex(0);
    for (int column = 0; column < EventsTableModel::ColumnCount; ++column)
        m_eventsList->setColumnWidth(column, kEventsColumnWidths[column]);
    m_document.updateView(DocumentState::Empty);
    fillPortLists();
    m_trackNameField->setFocus();
}

void Controller::fillPortLists()
{
    const std::uint16_t inputs =
        fillPortList(*m_inputPortChoice, inputPortCount(), inputPortName, "no input ports detected");
    const std::uint16_t outputs =
        fillPortList(*m_outputPortChoice, outputPortCount(), outputPortName, "no output ports detected");
    m_document.setPortCounts(inputs, outputs);
}

// --- handlers ---

void Controller::OnClear()
{
    m_document.clearDump();
}

void Controller::OnReceive()
{
    m_procedures.OnReceive();
}

void Controller::OnTransmit()
{
    m_procedures.OnTransmit();
}

void Controller::showBytes(const QModelIndex& index)
{
    if (!index.isValid() || !m_eventsList->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        return;
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= m_document.events().size())
        return;
    ByteView view(m_document.events()[row], row, this);
    view.exec();
}

void Controller::OnOpen()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(), QString::fromLatin1(kFileFilter));
    if (!path.isEmpty())
        openDumpFile(path);
}

void Controller::OnSaveAs()
{
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLatin1(kFileFilter));
    dialog.setDefaultSuffix(QString::fromLatin1(kDefaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveDumpFile(dialog.selectedFiles().constFirst());
}

void Controller::openDumpFile(const QString& path)
{
    m_document.openDumpFile(QFile::encodeName(path).toStdString());
}

void Controller::saveDumpFile(const QString& path)
{
    m_document.saveDumpFile(QFile::encodeName(path).toStdString());
}

void Controller::OnTimer()
{
    if (!m_procedures.OnTimer())
        m_timer.stop();
}

void Controller::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void Controller::OnOK() {}

void Controller::OnCancel()
{
    if (m_document.state() == DocumentState::Busy)
        return; // a worker runs: it needs the dialog until its end
    QDialog::reject();
}

void Controller::reject()
{
    OnCancel();
}

void Controller::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Controller::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QString::fromLatin1(kAboutMenuItem), this, &Controller::OnAbout);
    menu.exec(event->globalPos());
}

// --- DumpView ---

void Controller::showCaption(const std::string& title)
{
    QString caption = fromBytes(title);
    // Nobody is to take the simulated ports for real ones.
    if (simulatedKorvelInstalled())
        caption += QString::fromLatin1(kSimulatedCaptionSuffix);
    setWindowTitle(caption);
}

void Controller::showTrackName(const std::string& text)
{
    m_trackNameField->setText(fromBytes(text));
}

void Controller::showInstrument(const std::string& text)
{
    m_instrumentField->setText(fromBytes(text));
}

void Controller::showDumpType(const std::string& name)
{
    m_dumpTypeField->setText(fromBytes(name));
}

void Controller::setControlEnabled(int controlId, bool enabled)
{
    const auto found = m_controls.find(controlId);
    if (found != m_controls.end())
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

bool Controller::askQuestion(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, fromBytes(caption), fromBytes(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No); // Enter alone never says yes
    return box.exec() == QMessageBox::Yes;
}

void Controller::setStatus(const std::string& text)
{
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
