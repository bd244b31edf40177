#include "ferrowick/qt/Controller.h"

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

#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/qt/ByteView.h"
#include "ferrowick/qt/CAboutDlg.h"
#include "qt/BackendOption.h"
#include "qt/DialogThread.h"
#include "qt/DialogUnits.h"
#include "qt/MainDialog.h"
#include "qt/PortList.h"
#include "ferrowick/qt/EventsTableModel.h"
#include "ferrowick/qt/FieldText.h"
#include "ferrowick/qt/FerrowickTexts.h"
#include "ferrowick/qt/Pictures.h"
#include "ports/port_lists.h"

using namespace ferrowick;

namespace {

constexpr int kDialogWidth = 322; // dialog units
constexpr int kDialogHeight = 234;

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

namespace ferrowick {

// The kinds of control in the dialog's template.
enum class ControlKind { Edit, ReadOnlyEdit, Label, RightLabel, Line, Button, Choice, Frame, ProgressBar, EventsList };

// A row of the dialog's template: position and size in dialog units (a
// choice's height is that of its open list), id 0 for a control without one.
struct ControlRow {
    ControlKind kind;
    int id;
    const char* text;
    int x, y, width, height;
    void (Controller::*handler)() = nullptr; // a button's
    int beside = 0;                          // a label centred on this control
};

} // namespace ferrowick

namespace {

// The controls in template order, which is also the order of their creation.
// clang-format off
const ControlRow kControlRows[] = {
    {ControlKind::Edit, kTrackNameField, "", 72, 24, 180, 12},
    {ControlKind::Label, 0, "Trackname", 18, 26, 48, 8},
    {ControlKind::ReadOnlyEdit, kDumpTypeField, "", 72, 60, 180, 12},
    {ControlKind::Edit, kInstrumentField, "", 72, 42, 180, 12},
    {ControlKind::Label, 0, "Instrument", 18, 44, 48, 8},
    {ControlKind::Label, 0, "Dump Type", 18, 62, 48, 8},
    {ControlKind::Line, 0, "", 18, 78, 288, 1},
    {ControlKind::Button, kClearButton, "Clear", 258, 84, 48, 12, &Controller::OnClear},
    {ControlKind::Button, kReceiveButton, "Receive", 258, 156, 48, 12, &Controller::OnReceive},
    {ControlKind::Button, kTransmitButton, "Transmit", 258, 198, 48, 12, &Controller::OnTransmit},
    {ControlKind::Button, kOpenButton, "Open...", 18, 156, 48, 12, &Controller::OnOpen},
    {ControlKind::Button, kSaveAsButton, "Save As...", 18, 198, 48, 12, &Controller::OnSaveAs},
    {ControlKind::Line, 0, "", 18, 174, 288, 1},
    {ControlKind::Choice, kInputPortChoice, "", 144, 156, 108, 96},
    {ControlKind::RightLabel, kVersionText, "Versions String", 6, 6, 312, 8},
    {ControlKind::Choice, kOutputPortChoice, "", 144, 198, 108, 96},
    {ControlKind::Choice, kChannelChoice, "", 144, 180, 42, 114},
    {ControlKind::Label, 0, "Events", 18, 84, 48, 8},
    {ControlKind::Frame, 0, "", 6, 144, 312, 72},
    {ControlKind::Label, 0, "Input", 108, 158, 30, 8, nullptr, kInputPortChoice},
    {ControlKind::Label, 0, "Channel", 108, 182, 30, 8, nullptr, kChannelChoice},
    {ControlKind::Label, 0, "Output", 108, 200, 30, 8, nullptr, kOutputPortChoice},
    {ControlKind::ProgressBar, kProgressBar, "", 162, 220, 156, 8},
    {ControlKind::RightLabel, kStatusText, "Status Messages", 6, 220, 150, 8},
    {ControlKind::Frame, 0, "", 6, 12, 312, 132},
    {ControlKind::EventsList, kEventsList, "", 72, 84, 180, 56},
};
// clang-format on

// The controls that take the tab stop, in template order.
constexpr int kTabOrder[] = {kTrackNameField, kInstrumentField, kClearButton,     kReceiveButton,    kTransmitButton,
                             kOpenButton,     kSaveAsButton,    kInputPortChoice, kOutputPortChoice, kChannelChoice};

QLabel* newLabel(const ControlRow& row, QWidget* dialog)
{
    auto* label = new QLabel(QString::fromLatin1(row.text), dialog);
    const Qt::Alignment alignment = row.kind == ControlKind::RightLabel ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QTreeView* newEventsList(QAbstractItemModel* rows, QWidget* dialog)
{
    auto* list = new QTreeView(dialog);
    list->setModel(rows);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true); // keeps 100,000 rows cheap
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy(Qt::ClickFocus); // no tab stop
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return list;
}

} // namespace

void Controller::createControls()
{
    setFont(dialogFont());
    const DialogUnits du(font());
    setFixedSize(du.x(kDialogWidth), du.y(kDialogHeight));
    setWindowTitle(QString::fromLatin1(kApplicationCaption));
    setWindowFlags(mainDialogWindowFlags());

    for (const ControlRow& row : kControlRows)
        createControl(row, du);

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

    for (int channel = 1; channel <= 16; ++channel)
        m_channelChoice->addItem(QString::number(channel));
    // A double click on a row, or Enter on the selected row, shows its bytes.
    connect(m_eventsList, &QAbstractItemView::activated, this, &Controller::showBytes);

    // The edit fields are the document's texts from the moment the user types.
    connect(m_trackNameField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.editTrackName(toBytes(text)); });
    connect(m_instrumentField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.editInstrument(toBytes(text)); });

    for (std::size_t i = 1; i < std::size(kTabOrder); ++i)
        setTabOrder(m_controls.at(kTabOrder[i - 1]), m_controls.at(kTabOrder[i]));
}

void Controller::createControl(const ControlRow& row, const DialogUnits& du)
{
    QWidget* widget = nullptr;
    switch (row.kind) {
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit: {
        auto* edit = new QLineEdit(this);
        if (row.kind == ControlKind::ReadOnlyEdit) {
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::ClickFocus);
        }
        widget = edit;
        break;
    }
    case ControlKind::Label:
    case ControlKind::RightLabel: widget = newLabel(row, this); break;
    case ControlKind::Line: {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(du.x(row.x), du.y(row.y), du.x(row.width), 2); // an etched line: two pixels
        return;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(QString::fromLatin1(row.text), this);
        button->setAutoDefault(false); // Enter presses no button
        connect(button, &QPushButton::clicked, this, row.handler);
        widget = button;
        break;
    }
    case ControlKind::Choice: {
        // As high as the buttons beside it; the row's height is its open list's.
        auto* choice = new QComboBox(this);
        choice->setMaxVisibleItems(std::max(1, row.height / 8 - 2));
        choice->setGeometry(du.rect(row.x, row.y, row.width, 12));
        widget = choice;
        break;
    }
    case ControlKind::Frame: widget = new QGroupBox(this); break;
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        widget = bar;
        break;
    }
    case ControlKind::EventsList:
        m_eventsModel = new EventsTableModel(this);
        widget = newEventsList(m_eventsModel, this);
        break;
    }

    if (row.kind != ControlKind::Choice)
        widget->setGeometry(du.rect(row.x, row.y, row.width, row.height));
    if (row.kind == ControlKind::Frame)
        widget->lower(); // behind the controls it frames, so it takes no clicks from them
    if (row.beside != 0)
        centreLabelOn(static_cast<QLabel*>(widget), m_controls.at(row.beside));
    if (row.id != 0) {
        widget->setObjectName(QString::number(row.id));
        m_controls[row.id] = widget;
    }
}

void Controller::OnInitDialog()
{
    setWindowIcon(ferrowickIcon());
    m_versionText->setText(QString::fromLatin1(kVersionString));
    m_statusText->setText(QString());
    m_progressBar->hide();
    m_channelChoice->setCurrentIndex(0);
    m_eventsList->setColumnWidth(EventsTableModel::NumberColumn, kNumberColumnWidth);
    m_eventsList->setColumnWidth(EventsTableModel::HeaderColumn, 140);
    m_eventsList->setColumnWidth(EventsTableModel::LengthColumn, 70);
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
    if (m_procedures.isTransmitting()) {
        m_procedures.OnStop();
        return;
    }
    // On the simulated Korvel, the end of the transmission says whether it got every byte.
    m_checkInstrument = simulatedKorvelInstalled();
    if (m_checkInstrument)
        forgetWhatSimulatedKorvelReceived();
    m_procedures.OnTransmit();
}

void Controller::procedureFinished()
{
    const bool checkInstrument = m_checkInstrument;
    m_checkInstrument = false;
    switch (m_procedures.lastTransmit().end) {
    case TransmitResult::End::NotSent: setStatus(kNotSentStatus); return;
    case TransmitResult::End::Sent: break;
    default: return; // the procedure has said what went out
    }
    if (!checkInstrument)
        return;
    const InstrumentCheck check = checkSimulatedKorvel(m_document, selectedChannel());
    setStatus(check.status);
    if (!check.everyByte)
        showMessage(kApplicationCaption, check.text, MessageIcon::Warning);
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
    const QString path =
        m_fileDialogs.askSavePath(this, QString::fromLocal8Bit(suggested.data(), qsizetype(suggested.size())));
    return !path.isEmpty() && saveDumpFile(path);
}

void Controller::openDumpFile(const QString& path)
{
    m_document.openDumpFile(QFile::encodeName(path).toStdString());
}

bool Controller::saveDumpFile(const QString& path)
{
    return m_document.saveDumpFile(QFile::encodeName(path).toStdString());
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
    if (m_document.mayDiscardDump([this] { return saveAs(); }))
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
