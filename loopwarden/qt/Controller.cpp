#include "loopwarden/qt/Controller.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "loopwarden/qt/CAboutDlg.h"
#include "qt/DialogThread.h"
#include "qt/DialogUnits.h"
#include "qt/MainDialog.h"
#include "qt/PortList.h"
#include "loopwarden/qt/InterfacePicture.h"
#include "ports/port_lists.h"

using namespace loopwarden;

namespace {

const char* const kManual =
    "* Please directly connect the MIDI Out and the MIDI In of your MIDI interface with a cable.\n\n"
    "* Select MIDI output and MIDI input port and then press \"Start Test\".\n\n"
    "* Optionally you can generate a random pattern for the test.";

QString controlName(int id)
{
    return QString::number(id);
}

QLabel* addText(QWidget* parent, const DialogUnits& du, QRect units, const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(du.rect(units.x(), units.y(), units.width(), units.height()));
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

void addGroupBox(QWidget* parent, const DialogUnits& du, QRect units)
{
    auto* box = new QGroupBox(parent);
    box->setGeometry(du.rect(units.x(), units.y(), units.width(), units.height()));
    box->lower();
}

QComboBox* addDropDownList(QWidget* parent, const DialogUnits& du, QRect units, int id)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(controlName(id));
    // The given height is that of the opened list; the closed box keeps its own.
    const QRect area = du.rect(units.x(), units.y(), units.width(), units.height());
    list->setGeometry(area.x(), area.y(), area.width(), list->sizeHint().height());
    list->setMaxVisibleItems(std::max(1, (area.height() - list->sizeHint().height()) / du.fontHeight()));
    return list;
}

} // namespace

Controller::Controller(QWidget* parent) : QDialog(parent), m_test(*this)
{
    setWindowTitle(QStringLiteral("Loopwarden"));
    setWindowFlags(mainDialogWindowFlags());
    setWindowIcon(applicationIcon());
    setFont(dialogFont());
    createControls();
    OnInitDialog();
}

// The dialog does not close while a test runs, so a worker is still there
// only when a window test tears the dialog down early. Waiting for it while
// it waits for a display request on this thread would hang for ever: the
// requests still coming are answered here, each doing nothing.
Controller::~Controller()
{
    m_closing = true;
    while (m_test.isRunning()) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QThread::msleep(5);
    }
}

void Controller::createControls()
{
    const DialogUnits du(font());
    setFixedSize(du.x(380), du.y(279));

    addGroupBox(this, du, {7, 13, 366, 246});
    addGroupBox(this, du, {19, 186, 342, 66});

    m_version = addText(this, du, {7, 7, 366, 12}, {}, Qt::AlignRight);
    m_version->setObjectName(controlName(kVersionText));

    addText(this, du, {204, 25, 162, 8}, QStringLiteral("Loopwarden Programm"), Qt::AlignHCenter);
    m_manual = addText(this, du, {205, 42, 156, 138}, {}, Qt::AlignLeft);
    m_manual->setObjectName(controlName(kManualText));
    m_manual->setWordWrap(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    const QRect pictureArea = du.rect(18, 24, 171, 158);
    picture->setGeometry(pictureArea);
    picture->setAlignment(Qt::AlignCenter);
    const int side = std::min({256, pictureArea.width(), pictureArea.height()});
    picture->setPixmap(QPixmap::fromImage(interfacePicture(side, devicePixelRatioF())));

    auto* outputLabel = addText(this, du, {133, 201, 60, 8}, QStringLiteral("MIDI Output Port"), Qt::AlignRight);
    m_outputPorts = addDropDownList(this, du, {199, 199, 156, 108}, kOutputPortList);
    centreLabelOn(outputLabel, m_outputPorts);
    auto* inputLabel = addText(this, du, {139, 218, 54, 8}, QStringLiteral("MIDI Input Port"), Qt::AlignRight);
    m_inputPorts = addDropDownList(this, du, {199, 217, 156, 108}, kInputPortList);
    centreLabelOn(inputLabel, m_inputPorts);
    m_inputPorts->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_inputPorts->view()->setTextElideMode(Qt::ElideNone);

    m_randomPattern = new QCheckBox(QStringLiteral("Random Pattern"), this);
    m_randomPattern->setObjectName(controlName(kRandomPatternBox));
    // Text on the left, box on the right, both against the right edge.
    m_randomPattern->setLayoutDirection(Qt::RightToLeft);
    m_randomPattern->setGeometry(du.rect(139, 237, 69, 8).adjusted(0, -2, 0, 2));

    m_startTest = new QPushButton(QStringLiteral("Start Test"), this);
    m_startTest->setObjectName(controlName(kStartTestButton));
    m_startTest->setGeometry(du.rect(295, 234, 60, 12));
    // Enter must not start a test, not even with the button focused.
    m_startTest->setAutoDefault(false);
    connect(m_startTest, &QPushButton::clicked, this, &Controller::OnStartTest);

    m_status = addText(this, du, {7, 265, 186, 8}, {}, Qt::AlignRight);
    m_status->setObjectName(controlName(kStatusText));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(controlName(kProgressBar));
    m_progress->setGeometry(du.rect(199, 265, 174, 8));
    m_progress->setTextVisible(false);

    // The window manager owns the system menu here, so the about item lives
    // in the dialog's context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void Controller::OnInitDialog()
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    auto* about = new QAction(QStringLiteral("&About Loopwarden..."), this);
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    addAction(about);

    m_version->setText(QStringLiteral("Version 1.2"));
    m_manual->setText(QString::fromLatin1(kManual));
    m_status->clear();
    m_progress->hide();
    m_progress->setRange(0, kProgressMaximum);
    fillPortLists();
}

void Controller::fillPortLists(PortLists which)
{
    const std::uint16_t outputs = outputPortCount();
    const std::uint16_t inputs = inputPortCount();

    if (which != PortLists::Input)
        fillPortList(*m_outputPorts, outputs, outputPortName, "no output ports detected");
    if (which != PortLists::Output)
        fillPortList(*m_inputPorts, inputs, inputPortName, "no input ports detected");
    m_startTest->setEnabled(outputs > 0 && inputs > 0);
}

void Controller::OnSysCommand(int command)
{
    if ((command & 0xFFF0) == kAboutCommand) {
        CAboutDlg about(this);
        about.exec();
    }
}

void Controller::OnStartTest()
{
    // A second click before the worker has disabled the button finds the
    // test running and starts nothing.
    m_test.start();
}

void Controller::accept() {}

void Controller::reject()
{
    if (!m_test.isRunning())
        QDialog::reject();
}

template <typename Work>
auto Controller::onDialogThread(Work work)
{
    // Once the dialog goes away a request does nothing, and one already
    // posted finds that out when the destructor carries it out.
    return runOnDialogThread(*this, work, &m_closing);
}

void Controller::setStatus(const std::string& text)
{
    onDialogThread([&] { m_status->setText(QString::fromStdString(text)); });
}

void Controller::setProgressPosition(int position)
{
    onDialogThread([&] { m_progress->setValue(position); });
}

void Controller::showProgress(bool visible)
{
    onDialogThread([&] { m_progress->setVisible(visible); });
}

void Controller::setStartTestEnabled(bool enabled)
{
    onDialogThread([&] { m_startTest->setEnabled(enabled); });
}

int Controller::selectedOutputPort()
{
    return onDialogThread([&] { return m_outputPorts->currentIndex(); });
}

int Controller::selectedInputPort()
{
    return onDialogThread([&] { return m_inputPorts->currentIndex(); });
}

std::string Controller::selectedOutputPortName()
{
    return onDialogThread([&] { return m_outputPorts->currentText().toStdString(); });
}

std::string Controller::selectedInputPortName()
{
    return onDialogThread([&] { return m_inputPorts->currentText().toStdString(); });
}

bool Controller::randomPatternTicked()
{
    return onDialogThread([&] { return m_randomPattern->isChecked(); });
}

void Controller::showVerdict(const Verdict& verdict)
{
    onDialogThread([&] {
        QMessageBox box(verdict.passed ? QMessageBox::Information : QMessageBox::Critical,
                        QString::fromStdString(verdict.caption), QString::fromStdString(verdict.text), QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("verdict"));
        box.setInformativeText(QString::fromStdString(verdict.detail));
        box.exec();
    });
}
