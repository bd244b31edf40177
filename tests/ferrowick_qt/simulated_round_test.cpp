// The round a user without hardware makes in Ferrowick's window, on the
// simulated Korvel that `ferrowick --backend simulated` installs: Receive,
// Save As, Open, Transmit. Its own process: the instrument is the backend.

#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "dumps/SampleDump.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/qt/Controller.h"
#include "Controls.h"

using namespace ferrowick;

// Drives one window through a whole round against a simulated instrument and compares the dump,
// title and status after each stage. The single slot depends on its order: what Receive brings in
// is saved, cleared, reopened from the file and then transmitted. The document's state shows when
// a transfer is over, going from Busy back to Loaded.
class SimulatedRoundTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Controller> m_dialog;
    QTemporaryDir m_folder;

    template <typename T = QWidget>
    T* control(int id)
    {
        return findControl<T>(m_dialog.get(), id);
    }
    QString status() { return control<QLabel>(kStatusText)->text(); }

private slots:
    void initTestCase()
    {
        // The instrument is installed before the window is built, because the title and the input
        // port are checked without any wait for them to change.
        installSimulatedKorvel();
        QVERIFY(m_folder.isValid());
        m_dialog = std::make_unique<Controller>();
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void cleanupTestCase() { m_dialog.reset(); }

    void receiveSaveOpenTransmit()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("empty.mid - simulated MIDI, no hardware"));
        QCOMPARE(control<QComboBox>(kInputPortChoice)->currentText(), QStringLiteral("Simulated MIDI In"));

        // Receive: the instrument starts its dump 2 s after input starts.
        QTest::mouseClick(control(kReceiveButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 20000);
        // The whole dump is compared here, event by event; after reopening, only the number of
        // events is.
        QCOMPARE(m_dialog->document().events(), dumps::sampleKorvelPresetDump());
        QCOMPARE(control<QLineEdit>(kDumpTypeField)->text(), QStringLiteral("Korvel Presets"));
        // The star marks a dump not yet saved; it is gone from the title once saveDumpFile() has
        // run.
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("*untitled.mid - simulated MIDI, no hardware"));

        // Save As, Clear, Open.
        const QString path = m_folder.filePath(QStringLiteral("korvel.mid"));
        m_dialog->saveDumpFile(path);
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("korvel.mid - simulated MIDI, no hardware"));
        QTest::mouseClick(control(kClearButton), Qt::LeftButton);
        // Shows that the window is really empty, so the events found after openDumpFile() were
        // read from the file.
        QCOMPARE(m_dialog->document().events().size(), 0u);
        m_dialog->openDumpFile(path);
        QCOMPARE(m_dialog->document().state(), DocumentState::Loaded);
        QCOMPARE(m_dialog->document().events().size(), dumps::sampleKorvelPresetDump().size());

        // Transmit on channel 5, answering the "Ready?" box; the instrument checks every byte.
        control<QComboBox>(kChannelChoice)->setCurrentIndex(4);
        QString ready;
        QTimer poll;
        // The "Ready?" box is modal and holds up the click on Transmit until it is answered, so
        // the answer has to come from a timer that fires in the box's own event loop. Ticks with
        // no message box up do nothing. Return presses the default button.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ready = box->windowTitle();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        poll.start(20);
        QTest::mouseClick(control(kTransmitButton), Qt::LeftButton);
        // The click has returned, so the box is answered, and sending must already be under way.
        // Without this check the wait for Loaded could pass at once on the state left by Open.
        QCOMPARE(m_dialog->document().state(), DocumentState::Busy);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 20000);
        poll.stop();
        QCOMPARE(ready, QStringLiteral("Ready?"));
        // The verdict comes from the instrument's side, so it covers what arrived and not just
        // what the window sent.
        QCOMPARE(status(), QStringLiteral("Simulated Korvel: every byte received"));
    }
};

QTEST_MAIN(SimulatedRoundTest)
#include "simulated_round_test.moc"
