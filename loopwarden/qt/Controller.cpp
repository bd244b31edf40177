#include "loopwarden/qt/Controller.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>

#include "loopwarden/qt/CAboutDlg.h"
#include "loopwarden/dialog_layout.h"
#include "qt/DialogBuilder.h"
#include "qt/DialogThread.h"
#include "qt/MainDialog.h"
#include "qt/PortList.h"
#include "loopwarden/qt/InterfacePicture.h"
#include "ports/port_list_refresh.h"
#include "ports/port_lists.h"

using namespace loopwarden;

Controller::Controller(QWidget* parent) : QDialog(parent), m_test(*this)
{
    createControls();
    setWindowFlags(mainDialogWindowFlags());
    setWindowIcon(applicationIcon());
    OnInitDialog();
    // Interfaces plugged in or out while the window is open show in its lists.
    connect(&m_portCheck, &QTimer::timeout, this, &Controller::refreshPortLists);
    m_portCheck.start(kPortListCheckMs);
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
    const BuiltControls controls = buildDialog(*this, mainDialogLayout());
    m_startTest = controls.control<QPushButton>(kStartTestButton);
    m_outputPorts = controls.control<QComboBox>(kOutputPortList);
    m_inputPorts = controls.control<QComboBox>(kInputPortList);
    m_progress = controls.control<QProgressBar>(kProgressBar);
    m_randomPattern = controls.control<QCheckBox>(kRandomPatternBox);
    m_version = controls.control<QLabel>(kVersionText);
    m_status = controls.control<QLabel>(kStatusText);
    m_manual = controls.control<QLabel>(kManualText);

    QLabel* picture = controls.picture;
    const int side = std::min({256, picture->width(), picture->height()});
    picture->setPixmap(QPixmap::fromImage(interfacePicture(side, devicePixelRatioF())));
    connect(m_startTest, &QPushButton::clicked, this, &Controller::OnStartTest);

    // The window manager owns the system menu here, so the about item lives
    // in the dialog's context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void Controller::OnInitDialog()
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    auto* about = new QAction(QString::fromLatin1(kAboutMenuItem), this);
    about->setObjectName(QStringLiteral("about"));
    about->setShortcut(QKeySequence(Qt::Key_F1)); // the keyboard's way to it
    about->setShortcutContext(Qt::WindowShortcut);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    addAction(about);

    m_version->setText(QString::fromLatin1(kVersionString));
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
        fillPortList(*m_outputPorts, outputs, outputPortName, kNoOutputPortsText);
    if (which != PortLists::Output)
        fillPortList(*m_inputPorts, inputs, inputPortName, kNoInputPortsText);
    m_startTest->setEnabled(outputs > 0 && inputs > 0);
}

void Controller::refreshPortLists()
{
    // A running test holds its ports by position: the lists stay until its end.
    if (m_test.isRunning())
        return;
    const std::uint16_t outputs = outputPortCount();
    const std::uint16_t inputs = inputPortCount();
    const bool changed = refreshPortList(*m_outputPorts, outputs, outputPortName, kNoOutputPortsText) |
                         refreshPortList(*m_inputPorts, inputs, inputPortName, kNoInputPortsText);
    if (changed)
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
