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
#include "ferrowick/qt/ByteView.h"
#include "ferrowick/qt/CAboutDlg.h"
#include "qt/BackendOption.h"
#include "qt/DialogThread.h"
#include "qt/DialogUnits.h"
#include "qt/MainDialog.h"
#include "qt/PortList.h"
#include "ferrowick/qt/EventsTableModel.h"
#include "ferrowick/qt/FerrowickTexts.h"
#include "ferrowick/qt/Pictures.h"
#include "ports/port_lists.h"

using namespace ferrowick;

namespace {

constexpr int kDialogWidth = 322;   // dialog units
constexpr int kDialogHeight = 234;
constexpr int kNumberColumnWidth = 35;  // pixels
constexpr int kRowsThatFitTheNumberColumn = 1000;

// Texts of the document fields are 8-bit; Latin-1 keeps every byte as it is.
QString fromBytes(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

Controller::Controller(QWidget* parent)
    : QDialog(parent), m_document(*this), m_procedures(m_document, *this, m_tones)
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

void Controller::createControls()
{
    setFont(dialogFont());
    const DialogUnits du(font());
    setFixedSize(du.x(kDialogWidth), du.y(kDialogHeight));
    setWindowTitle(QString::fromLatin1(kApplicationCaption));
    setWindowFlags(mainDialogWindowFlags());

    auto place = [&](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(du.rect(x, y, w, h));
        if (id != 0) {
            widget->setObjectName(QString::number(id));
            m_controls[id] = widget;
        }
    };
    auto label = [&](const char* text, int x, int y, int w, int h, Qt::Alignment alignment = Qt::AlignLeft,
                     int id = 0) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setAlignment(alignment | Qt::AlignVCenter);
        place(l, id, x, y, w, h);
        return l;
    };
    auto edit = [&](int id, int x, int y) {
        auto* e = new QLineEdit(this);
        place(e, id, x, y, 180, 12);
        return e;
    };
    auto button = [&](int id, const char* text, int x, int y, void (Controller::*handler)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setAutoDefault(false);  // Enter presses no button
        place(b, id, x, y, 48, 12);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    // A drop-down list is as high as the buttons beside it; `dropHeight`
    // is the height of its open list.
    auto choice = [&](int id, int x, int y, int w, int dropHeight) {
        auto* c = new QComboBox(this);
        place(c, id, x, y, w, 12);
        c->setMaxVisibleItems(std::max(1, dropHeight / 8 - 2));
        return c;
    };
    auto separator = [&](int x, int y, int w) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(du.x(x), du.y(y), du.x(w), 2);
    };
    auto frame = [&](int x, int y, int w, int h) {
        auto* group = new QGroupBox(this);
        place(group, 0, x, y, w, h);
        group->lower();  // behind the controls it frames, so it takes no clicks from them
    };

    m_trackNameField = edit(kTrackNameField, 72, 24);
    label("Trackname", 18, 26, 48, 8);
    m_dumpTypeField = edit(kDumpTypeField, 72, 60);
    m_dumpTypeField->setReadOnly(true);
    m_dumpTypeField->setFocusPolicy(Qt::ClickFocus);
    m_instrumentField = edit(kInstrumentField, 72, 42);
    label("Instrument", 18, 44, 48, 8);
    label("Dump Type", 18, 62, 48, 8);
    separator(18, 78, 288);
    auto* clear = button(kClearButton, "Clear", 258, 84, &Controller::OnClear);
    auto* receive = button(kReceiveButton, "Receive", 258, 156, &Controller::OnReceive);
    auto* transmit = button(kTransmitButton, "Transmit", 258, 198, &Controller::OnTransmit);
    auto* open = button(kOpenButton, "Open...", 18, 156, &Controller::OnOpen);
    auto* saveAs = button(kSaveAsButton, "Save As...", 18, 198, &Controller::OnSaveAs);
    separator(18, 174, 288);
    m_inputPortChoice = choice(kInputPortChoice, 144, 156, 108, 96);
    m_versionText = label("Versions String", 6, 6, 312, 8, Qt::AlignRight, kVersionText);
    m_outputPortChoice = choice(kOutputPortChoice, 144, 198, 108, 96);
    m_channelChoice = choice(kChannelChoice, 144, 180, 42, 114);
    for (int channel = 1; channel <= 16; ++channel)
        m_channelChoice->addItem(QString::number(channel));
    label("Events", 18, 84, 48, 8);
    frame(6, 144, 312, 72);
    centreLabelOn(label("Input", 108, 158, 30, 8), m_inputPortChoice);
    centreLabelOn(label("Channel", 108, 182, 30, 8), m_channelChoice);
    centreLabelOn(label("Output", 108, 200, 30, 8), m_outputPortChoice);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setTextVisible(false);
    place(m_progressBar, kProgressBar, 162, 220, 156, 8);
    m_statusText = label("Status Messages", 6, 220, 150, 8, Qt::AlignRight, kStatusText);
    frame(6, 12, 312, 132);

    m_eventsModel = new EventsTableModel(this);
    m_eventsList = new QTreeView(this);
    m_eventsList->setModel(m_eventsModel);
    m_eventsList->setRootIsDecorated(false);
    m_eventsList->setItemsExpandable(false);
    m_eventsList->setUniformRowHeights(true);  // keeps 100,000 rows cheap
    m_eventsList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_eventsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_eventsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_eventsList->setFocusPolicy(Qt::ClickFocus);  // no tab stop
    m_eventsList->setSortingEnabled(false);
    m_eventsList->header()->setSectionsClickable(false);
    m_eventsList->header()->setSectionsMovable(false);
    m_eventsList->header()->setStretchLastSection(false);
    m_eventsList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(m_eventsList, kEventsList, 72, 84, 180, 56);
    // A double click on a row, or Enter on the selected row, shows its bytes.
    connect(m_eventsList, &QAbstractItemView::activated, this, &Controller::showBytes);

    // The edit fields are the document's texts from the moment the user types.
    connect(m_trackNameField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.setTrackName(toBytes(text)); });
    connect(m_instrumentField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_document.setInstrument(toBytes(text)); });

    // Tab order: the template order of the controls that take the tab stop.
    QWidget* const order[] = {m_trackNameField, m_instrumentField, clear, receive, transmit, open, saveAs,
                              m_inputPortChoice, m_outputPortChoice, m_channelChoice};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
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
    m_document.clearDump();
}

void Controller::OnReceive()
{
    m_procedures.OnReceive();
}

void Controller::OnTransmit()
{
    // On the simulated Korvel, the end of the transmission says whether it got every byte.
    m_checkInstrument = simulatedKorvelInstalled();
    if (m_checkInstrument)
        forgetWhatSimulatedKorvelReceived();
    m_procedures.OnTransmit();
}

void Controller::procedureFinished()
{
    if (!m_checkInstrument)
        return;
    m_checkInstrument = false;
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

void Controller::OnOK()
{
}

void Controller::OnCancel()
{
    if (m_document.state() == DocumentState::Busy)
        return;  // a worker runs: it needs the dialog until its end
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
    QString caption = QString::fromLocal8Bit(title.data(), static_cast<qsizetype>(title.size()));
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
        const int needed = m_eventsList->fontMetrics().horizontalAdvance(QString::number(rowCount - 1)) + 2 * margin + 2;
        m_eventsList->setColumnWidth(EventsTableModel::NumberColumn, std::max(kNumberColumnWidth, needed));
    } else {
        m_eventsList->setColumnWidth(EventsTableModel::NumberColumn, kNumberColumnWidth);
    }
}

void Controller::showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), QString::fromLocal8Bit(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, this);
    box.exec();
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
