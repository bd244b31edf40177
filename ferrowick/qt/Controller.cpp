/*
 * Connects the main window's controls to the dump document and its procedures. Clicks and edits go
 * to m_document or m_procedures, which answer through the DumpView methods of this same class. Two
 * timers run here: m_timer drives the procedures for as long as they ask for it, and m_portCheck
 * follows ports that come and go. The document's Busy state holds back both closing and port list
 * changes, and closing and clearing go through mayDiscardDump first.
 */
#include "ferrowick/qt/Controller.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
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
#include <utility>

#include "ferrowick/DumpFiles.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/TransmitSchedule.h"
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
#include "ferrowick/qt/FieldText.h"
#include "ferrowick/qt/Pictures.h"
#include "midi/text_encoding.h"
#include "ports/port_list_refresh.h"
#include "ports/port_lists.h"

using namespace ferrowick;

// The document and the procedures receive this view while its control pointers are still null.
// OnInitDialog makes the first updateView call, so it has to come after createControls. m_tones is
// declared before m_procedures and is therefore already constructed when it is passed on.
Controller::Controller(QWidget* parent) : QDialog(parent), m_document(*this), m_procedures(m_document, *this, m_tones)
{
    createControls();
    connect(&m_timer, &QTimer::timeout, this, &Controller::OnTimer);
    OnInitDialog();
    // Devices plugged in or out while the window is open show in its lists.
    connect(&m_portCheck, &QTimer::timeout, this, &Controller::refreshPortLists);
    m_portCheck.start(kPortListCheckMs);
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
    // control() reads this map with at(), so it must be filled before the first lookup; an
    // identifier that the layout lacks throws std::out_of_range.
    m_controls = buildDialog(*this, mainDialogLayout()).byId;
    setWindowFlags(mainDialogWindowFlags());

    // control() casts without a check: the type named here has to match the widget built for that
    // identifier.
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
    // The position is the value: the item "1" has index 0 and selectedChannel returns the index,
    // so 1 to 16 on screen are 0 to 15 in the code.
    for (int channel = 1; channel <= 16; ++channel)
        m_channelChoice->addItem(QString::number(channel));
    // A double click on a row, or Enter on the selected row, shows its bytes.
    connect(m_eventsList, &QAbstractItemView::activated, this, &Controller::showBytes);

    // The edit fields are the document's texts from the moment the user types.
    connect(m_trackNameField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.editTrackName(toBytes(text)); });
    // textEdited reports typing but not setText, so a text that the document shows in its field
    // does not come back as an edit.
    connect(m_instrumentField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.editInstrument(toBytes(text)); });

    // After the template's tab stops, Tab reaches the list, whose Enter shows a row's bytes.
    m_eventsList->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_channelChoice, m_eventsList);
    // The about item, from the keyboard as from the context menu.
    m_aboutAction = new QAction(QString::fromLatin1(kAboutMenuItem), this);
    m_aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_aboutAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_aboutAction, &QAction::triggered, this, &Controller::OnAbout);
    // A shortcut works once its action belongs to a widget; the context menu alone would not do,
    // as it exists only while it is open.
    addAction(m_aboutAction);

    // The template's size is the smallest; a larger window gives the list more rows.
    m_stretcher.record(*this, *control<QWidget>(mainDialogLayout().grower));
}

void Controller::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_stretcher.apply(size());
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
    const std::uint16_t inputs = fillPortList(*m_inputPortChoice, inputPortCount(), inputPortName, kNoInputPortsText);
    const std::uint16_t outputs =
        fillPortList(*m_outputPortChoice, outputPortCount(), outputPortName, kNoOutputPortsText);
    // Passes on the counts that the lists were filled with, so document and lists agree.
    m_document.setPortCounts(inputs, outputs);
}

void Controller::refreshPortLists()
{
    // A running procedure holds its port by position: the lists stay until its end.
    if (m_document.state() == DocumentState::Busy)
        return;
    // The counts are read once, so that the lists and setPortCounts work with the same numbers
    // even if a port vanishes in between.
    const std::uint16_t inputs = inputPortCount();
    const std::uint16_t outputs = outputPortCount();
    // The single | evaluates both sides. With || a change in the input list would skip the output
    // list until a later check.
    const bool changed = refreshPortList(*m_inputPortChoice, inputs, inputPortName, kNoInputPortsText) |
                         refreshPortList(*m_outputPortChoice, outputs, outputPortName, kNoOutputPortsText);
    if (changed)
        m_document.setPortCounts(inputs, outputs);
}

// --- handlers ---

void Controller::OnClear()
{
    // The callback lets the document offer Save As before the dump goes; a cancelled file dialog
    // makes it return false.
    if (m_document.mayDiscardDump([this] { return saveAs(); }))
        m_document.clearDump();
}

void Controller::OnReceive()
{
    m_procedures.OnReceive();
}

void Controller::OnTransmit()
{
    // While a transmission runs, the button is its Stop.
    if (m_procedures.isTransmitting())
        m_procedures.OnStop();
    else
        m_procedures.OnTransmit();
}

void Controller::showBytes(const QModelIndex& index)
{
    // The activated row must also be selected; otherwise nothing opens.
    if (!index.isValid() || !m_eventsList->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        return;
    // Rows and events share one index from zero: with 5 events, row 4 opens and row 5 is refused.
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= m_document.events().size())
        return;
    ByteView view(m_document.events()[row], row, this);
    view.exec();
}

void Controller::OnOpen()
{
    const QString path = m_fileDialogs.askOpenPath(this);
    if (!path.isEmpty())
        openDumpFile(path);
}

void Controller::OnSaveAs()
{
    saveAs();
}

bool Controller::saveAs()
{
    const std::string suggested = m_document.suggestedFileName();
    const QString path = m_fileDialogs.askSavePath(this, fromBytes(suggested));
    // A cancelled dialog gives an empty path, which ends the expression before anything is written
    // and answers false.
    return !path.isEmpty() && saveDumpFile(path);
}

void Controller::openDumpFile(const QString& path)
{
    // encodeName turns the path into the bytes that the local file system uses for names.
    openAnyDumpFile(m_document, *this, QFile::encodeName(path).toStdString());
}

bool Controller::saveDumpFile(const QString& path)
{
    return saveAnyDumpFile(m_document, *this, QFile::encodeName(path).toStdString());
}

void Controller::OnTimer()
{
    // The procedures answer whether they need another tick. After a false the timer rests until
    // setTimerPeriod starts it again.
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
    // The base class is named because a plain reject() would call the override below, which leads
    // back here without end.
    if (m_document.mayDiscardDump([this] { return saveAs(); }))
        QDialog::reject();
}

// QDialog sends both Escape and the close box through reject, so this override puts them under
// OnCancel's checks.
void Controller::reject()
{
    OnCancel();
}

void Controller::keyPressEvent(QKeyEvent* event)
{
    // QDialog would click the default button on Enter. Accepting the key here keeps Enter in a
    // text field from starting a button's action; other keys, Escape among them, go on to the base
    // class.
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
    // The menu borrows the action, whose parent is the dialog, so it outlives the menu.
    menu.addAction(m_aboutAction);
    menu.exec(event->globalPos());
}
