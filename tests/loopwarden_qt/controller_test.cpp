// The dialog's states on simulated ports: idle with and without ports, Enter,
// a running test (Start Test disabled, Escape and close refused), the
// verdict box, idle again, the about item, and the dialog's selections.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "loopwarden/qt/CAboutDlg.h"
#include "loopwarden/qt/Controller.h"
#include "ports/layer/simulated/SimulatedBackend.h"

namespace sim = portlayer::simulated;

namespace {

const QString kManual = QStringLiteral(
    "* Please directly connect the MIDI Out and the MIDI In of your MIDI interface with a cable.\n\n"
    "* Select MIDI output and MIDI input port and then press \"Start Test\".\n\n"
    "* Optionally you can generate a random pattern for the test.");

template <typename Widget>
Widget* control(QWidget& dialog, int id)
{
    auto* widget = dialog.findChild<Widget*>(QString::number(id));
    if (!widget)
        qFatal("no control %d", id);
    return widget;
}

QStringList items(QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// What the verdict box showed before the watcher closed it.
struct SeenBox {
    QString caption;
    QString text;
    QString detail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*>::size_type buttons = 0;
};

// The verdict box is modal and runs inside the test's event processing, so a
// timer finds it, notes what it shows and clicks OK.
class VerdictWatcher {
public:
    explicit VerdictWatcher(Controller& dialog)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &dialog, [this, &dialog] {
            auto* box = dialog.findChild<QMessageBox*>();
            if (!box || !box->isVisible())
                return;
            m_seen.push_back(
                {box->windowTitle(), box->text(), box->informativeText(), box->icon(), box->buttons().size()});
            m_runningDuringBox = dialog.isTestRunning();
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start(50);
    }

    const std::vector<SeenBox>& seen() const { return m_seen; }
    bool runningDuringBox() const { return m_runningDuringBox; }

private:
    QTimer m_timer;
    std::vector<SeenBox> m_seen;
    bool m_runningDuringBox = false;
};

// A dialog shown on the configured ports, its verdict box watched.
struct WatchedDialog {
    WatchedDialog() { dialog.show(); }

    // Clicks Start Test and waits for the test's end after one verdict box.
    bool runTest()
    {
        control<QPushButton>(dialog, 1003)->click();
        return waitForEnd();
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return watcher.seen().size() == 1 && !dialog.isTestRunning(); }, 30000);
    }
    const SeenBox& box() const { return watcher.seen().front(); }

    Controller dialog;
    VerdictWatcher watcher{dialog};
};

std::size_t sysexSent(sim::SimulatedBackend& backend, unsigned port)
{
    const auto messages = backend.sentMessages(port);
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(), [](const auto& m) { return !m.empty() && m.front() == 0xF0; }));
}

std::vector<std::uint8_t> lastSysex(sim::SimulatedBackend& backend, unsigned port)
{
    auto messages = backend.sentMessages(port);
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (!it->empty() && it->front() == 0xF0)
            return *it;
    return {};
}

void pressEscape(QWidget& dialog)
{
    QTest::keyClick(&dialog, Qt::Key_Escape);
}

} // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private:
    sim::SimulatedBackend& backend = sim::install();

private slots:
    void idleWithPorts();
    void idleWithoutPorts_data();
    void idleWithoutPorts();
    void enterDoesNothing();
    void passingTestRunsToTheVerdictAndBackToIdle();
    void failingTestShowsTheErrorBox();
    void portThatCannotBeOpenedIsNamed();
    void doubleClickStartsOneTest();
    void teardownDuringATestDoesNotHang();
    void aboutItemShowsTheAboutBox();
    void testUsesTheDialogsSelections();
};

void ControllerTest::idleWithPorts()
{
    backend.configure(sim::loopbackSetup(sim::kInstant));
    Controller dialog;
    dialog.show();

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Loopwarden"));
    QCOMPARE(items(control<QComboBox>(dialog, 1001)), QStringList{QStringLiteral("Simulated MIDI Out")});
    QCOMPARE(items(control<QComboBox>(dialog, 1002)), QStringList{QStringLiteral("Simulated MIDI In")});
    QCOMPARE(control<QComboBox>(dialog, 1001)->currentIndex(), 0);
    QVERIFY(control<QPushButton>(dialog, 1003)->isEnabled());
    QCOMPARE(control<QPushButton>(dialog, 1003)->text(), QStringLiteral("Start Test"));
    auto* progress = control<QProgressBar>(dialog, 1004);
    QVERIFY(!progress->isVisible());
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 2500);
    QVERIFY(!control<QCheckBox>(dialog, 1005)->isChecked());
    QCOMPARE(control<QCheckBox>(dialog, 1005)->text(), QStringLiteral("Random Pattern"));
    QCOMPARE(control<QLabel>(dialog, 1006)->text(), QStringLiteral("Version 1.2"));
    QCOMPARE(control<QLabel>(dialog, 1007)->text(), QString());
    QCOMPARE(control<QLabel>(dialog, 1008)->text(), kManual);
    QVERIFY(!dialog.isTestRunning());
}

void ControllerTest::idleWithoutPorts_data()
{
    QTest::addColumn<bool>("withOutput");
    QTest::addColumn<bool>("withInput");
    QTest::newRow("output only") << true << false;
    QTest::newRow("input only") << false << true;
    QTest::newRow("none") << false << false;
}

void ControllerTest::idleWithoutPorts()
{
    QFETCH(bool, withOutput);
    QFETCH(bool, withInput);
    sim::Setup setup;
    if (withOutput)
        setup.outputs = {{"USB Out"}};
    if (withInput)
        setup.inputs = {{"USB In"}};
    backend.configure(setup);
    Controller dialog;
    dialog.show();

    QCOMPARE(items(control<QComboBox>(dialog, 1001)),
             QStringList{withOutput ? QStringLiteral("USB Out") : QStringLiteral("no output ports detected")});
    QCOMPARE(items(control<QComboBox>(dialog, 1002)),
             QStringList{withInput ? QStringLiteral("USB In") : QStringLiteral("no input ports detected")});
    QVERIFY(!control<QPushButton>(dialog, 1003)->isEnabled());

    // Such a dialog can only be closed, and Escape does it.
    pressEscape(dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void ControllerTest::enterDoesNothing()
{
    backend.configure(sim::loopbackSetup(sim::kInstant));
    Controller dialog;
    dialog.show();
    auto* startTest = control<QPushButton>(dialog, 1003);
    startTest->setFocus();

    QTest::keyClick(startTest, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::qWait(100);

    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isTestRunning());
    QCOMPARE(sysexSent(backend, 0), std::size_t{0});
}

void ControllerTest::passingTestRunsToTheVerdictAndBackToIdle()
{
    backend.configure(sim::loopbackSetup(sim::kInstant));
    Controller dialog;
    dialog.show();
    auto* startTest = control<QPushButton>(dialog, 1003);
    auto* progress = control<QProgressBar>(dialog, 1004);
    auto* status = control<QLabel>(dialog, 1007);

    // Running: the button is disabled, the bar shows, Escape and the close box
    // are refused. The watcher starts later, so the box waits for it.
    QTest::mouseClick(startTest, Qt::LeftButton);
    QTRY_VERIFY(!startTest->isEnabled());
    QVERIFY(dialog.isTestRunning());
    // The bar is shown by a step of its own, after the button is disabled.
    QTRY_VERIFY(progress->isVisible());
    QTRY_VERIFY(!status->text().isEmpty());
    pressEscape(dialog);
    dialog.close();
    QVERIFY(dialog.isVisible());

    VerdictWatcher watcher(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isTestRunning(), 30000);

    QCOMPARE(watcher.seen().size(), std::size_t{1});
    const SeenBox& box = watcher.seen().front();
    QCOMPARE(box.caption, QStringLiteral("No Problems with Brelkin SysEx Dumps"));
    QCOMPARE(box.text, QStringLiteral("Now you can use the tested MIDI interface for updating Brelkin devices."));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, 1);
    QVERIFY2(box.detail.contains(QStringLiteral("came back unchanged")), qPrintable(box.detail));
    QVERIFY(watcher.runningDuringBox());

    // Idle again: enabled, empty status, hidden bar; now Escape closes.
    QVERIFY(startTest->isEnabled());
    QCOMPARE(status->text(), QString());
    QVERIFY(!progress->isVisible());
    pressEscape(dialog);
    QVERIFY(!dialog.isVisible());
}

void ControllerTest::failingTestShowsTheErrorBox()
{
    sim::Setup setup = sim::loopbackSetup(sim::kInstant);
    setup.cables.front().faults = {sim::Fault::dropByte(1000)};
    backend.configure(setup);
    WatchedDialog run;
    QVERIFY(run.runTest());

    const SeenBox& box = run.box();
    QCOMPARE(box.caption, QStringLiteral("Problems with Brelkin SysEx Dumps"));
    QCOMPARE(box.text, QStringLiteral("Please you don't use the tested MIDI interface for updating Brelkin devices!"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.detail.contains(QStringLiteral("1 byte shorter")), qPrintable(box.detail));
    QVERIFY(control<QPushButton>(run.dialog, 1003)->isEnabled());
}

void ControllerTest::portThatCannotBeOpenedIsNamed()
{
    sim::Setup setup = sim::loopbackSetup(sim::kInstant);
    setup.inputs.front().opens = false;
    backend.configure(setup);
    WatchedDialog run;
    QVERIFY(run.runTest());

    const QString& detail = run.box().detail;
    QVERIFY2(detail.contains(QStringLiteral("input port \"Simulated MIDI In\" could not be opened")),
             qPrintable(detail));
}

void ControllerTest::doubleClickStartsOneTest()
{
    backend.configure(sim::loopbackSetup(sim::kInstant));
    WatchedDialog run;
    auto* startTest = control<QPushButton>(run.dialog, 1003);

    // Two clicks before the worker's first request, to disable the button,
    // has been carried out: the second finds the button still enabled.
    startTest->click();
    QVERIFY(startTest->isEnabled());
    startTest->click();
    QVERIFY(run.waitForEnd());
    QTest::qWait(300);

    QCOMPARE(run.watcher.seen().size(), std::size_t{1});
    QCOMPARE(sysexSent(backend, 0), std::size_t{1});
}

// Only a window test tears the dialog down while a test runs. The worker's
// next display request then waits for this thread, which must not simply
// wait for the worker: the dialog answers the requests and lets it finish.
void ControllerTest::teardownDuringATestDoesNotHang()
{
    backend.configure(sim::loopbackSetup(sim::kInstant));
    auto dialog = std::make_unique<Controller>();
    dialog->show();
    control<QPushButton>(*dialog, 1003)->click();
    QVERIFY(dialog->isTestRunning());

    // A hang ends the case at once rather than at CTest's time-out.
    std::atomic<bool> tornDown{false};
    std::thread watchdog([&tornDown] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!tornDown && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!tornDown)
            qFatal("tearing down a dialog with a running test hung");
    });
    dialog.reset();
    tornDown = true;
    watchdog.join();
    // The test ran to its end on the cable.
    QCOMPARE(sysexSent(backend, 0), std::size_t{1});
}

void ControllerTest::aboutItemShowsTheAboutBox()
{
    backend.configure(sim::loopbackSetup(sim::kInstant));
    Controller dialog;
    dialog.show();

    const QList<QAction*> actions = dialog.actions();
    QVERIFY(actions.size() >= 2);
    QVERIFY(actions[actions.size() - 2]->isSeparator());
    QAction* about = actions.back();
    QCOMPARE(about->text(), QStringLiteral("&About Loopwarden..."));
    QCOMPARE(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);

    QString title;
    QString version;
    QTimer::singleShot(100, &dialog, [&] {
        auto* box = dialog.findChild<CAboutDlg*>();
        QVERIFY(box);
        title = box->windowTitle();
        version = control<QLabel>(*box, 1006)->text();
        // Enter ends it, although its OK button is hidden.
        QTest::keyClick(box, Qt::Key_Return);
    });
    about->trigger();

    QCOMPARE(title, QStringLiteral("About Loopwarden"));
    QCOMPARE(version, QStringLiteral("Version 1.2"));
    QVERIFY(dialog.isVisible());
}

void ControllerTest::testUsesTheDialogsSelections()
{
    // Only the second output is cabled back to the input.
    sim::Setup setup;
    setup.outputs = {{"First Out"}, {"Second Out"}};
    setup.inputs = {{"Loop In"}};
    setup.cables = {{1, 0, sim::kInstant, {}}};
    backend.configure(setup);
    WatchedDialog run;
    control<QComboBox>(run.dialog, 1001)->setCurrentIndex(1);
    control<QCheckBox>(run.dialog, 1005)->setChecked(true);

    QVERIFY(run.runTest());

    QCOMPARE(run.box().icon, QMessageBox::Information);
    QCOMPARE(sysexSent(backend, 0), std::size_t{0});
    const auto sent = lastSysex(backend, 1);
    QCOMPARE(sent.size(), std::size_t{131078});
    // Random: not the fixed pattern's first eight bytes 00 00 00 00 00 00 00 01.
    const std::vector<std::uint8_t> fixedStart = {0, 0, 0, 0, 0, 0, 0, 1};
    QVERIFY(!std::equal(fixedStart.begin(), fixedStart.end(), sent.begin() + 6));
    // The selections stay for the next test.
    QCOMPARE(control<QComboBox>(run.dialog, 1001)->currentIndex(), 1);
    QVERIFY(control<QCheckBox>(run.dialog, 1005)->isChecked());
}

QTEST_MAIN(ControllerTest)
#include "controller_test.moc"
