// The status line of Loopwarden's window during a test shows each step in
// the procedure's order: the send thread's "begin transmitting" comes before
// the test thread's "transmitting...", which then stays while the bar fills
// (a cable that takes the message at once keeps the test short).

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <mutex>
#include <thread>

#include "loopwarden/TesterView.h"
#include "loopwarden/qt/Controller.h"
#include "ports/layer/simulated/SimulatedBackend.h"

namespace sim = portlayer::simulated;

namespace {

// The real dialog, remembering each status it was asked to show. Each call
// returns once the dialog has shown the text, so their order is the order
// in which the status line showed them.
class StatusRecordingDialog : public Controller {
public:
    void setStatus(const std::string& text) override
    {
        // A send thread that is slow to get going, as on a busy machine:
        // the test thread must still wait for its word.
        if (text == "begin transmitting")
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Controller::setStatus(text);
        std::lock_guard lock(m_mutex);
        m_shown << QString::fromStdString(text);
    }
    QStringList shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_shown;
};

} // namespace

class StatusOrderTest : public QObject {
    Q_OBJECT
private slots:
    void statusesFollowTheProceduresOrder()
    {
        sim::install().configure(sim::loopbackSetup(sim::kInstant));
        StatusRecordingDialog dialog;
        dialog.show();
        QTimer answer;
        connect(&answer, &QTimer::timeout, &dialog, [&dialog] {
            if (auto* box = dialog.findChild<QMessageBox*>(); box && box->isVisible())
                box->button(QMessageBox::Ok)->click();
        });
        answer.start(50);

        dialog.findChild<QPushButton*>(QString::number(loopwarden::kStartTestButton))->click();
        QVERIFY(dialog.isTestRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isTestRunning(), 30000);

        const QStringList expected{"initialize MIDI message",
                                   "initialize MIDI receiver",
                                   "initialize MIDI transmitter",
                                   "record on",
                                   "begin transmitting",
                                   "transmitting...",
                                   "waiting for record off...",
                                   "compare data",
                                   ""};
        QCOMPARE(dialog.shown(), expected);
    }
};

QTEST_MAIN(StatusOrderTest)
#include "status_order_test.moc"
