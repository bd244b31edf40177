// Transmitting from Ferrowick's window: the "Ready?" box can be refused, the
// Transmit button is Stop while a transmission runs, and the bar shows the
// percentage and the time left.

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include "NextBox.h"
#include "SampleDump.h"
#include "WindowFixture.h"

using namespace ferrowick;

namespace {
// Each value is one way to turn down the "Ready?" box; readyCanBeRefused runs once for each and
// expects the same outcome.
enum class Refusal { Escape, CloseBox, CancelButton };
} // namespace

// Lets the enum travel in a QVariant, which QTest::addColumn and QFETCH need. The macro
// specialises a Qt template, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Refusal)

class TransmitTest : public QObject, public WindowFixture {
    Q_OBJECT
private:
    int sysexSent(unsigned port)
    {
        // Each comparison adds 0 or 1, so messages starting F0, B0 and F0 give 2. The empty() test
        // comes first because message[0] must not be read from an empty message.
        int count = 0;
        for (const auto& message : m_backend->sentMessages(port))
            count += !message.empty() && message[0] == 0xF0;
        return count;
    }
    bool sysexWentOut(unsigned port) { return sysexSent(port) > 0; }
    QPushButton* transmitButton() { return control<QPushButton>(kTransmitButton); }

private slots:
    void initTestCase() { installBackend(); }
    void init()
    {
        configurePorts(1, 1);
        newDialog();
    }
    void cleanup() { m_dialog.reset(); }

    void readyCanBeRefused_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("Escape") << Refusal::Escape;
        QTest::newRow("close box") << Refusal::CloseBox;
        QTest::newRow("Cancel") << Refusal::CancelButton;
    }
    void readyCanBeRefused()
    {
        QFETCH(Refusal, refusal);
        load(korvelPresetDump(3));
        QStringList buttons;
        QString caption;
        // Set up before the click, so that it is waiting when the box appears. A QVERIFY that
        // fails in here returns from the lambda alone; the checks after the click still run.
        NextWindow ready([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY(box);
            caption = box->windowTitle();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            switch (refusal) {
            case Refusal::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
            case Refusal::CloseBox: box->close(); break;
            case Refusal::CancelButton: box->button(QMessageBox::Cancel)->click(); break;
            }
        });
        QTest::mouseClick(control(kTransmitButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 20000);
        QVERIFY(ready.seen);
        QCOMPARE(caption, QStringLiteral("Ready?"));
        // The order of buttons in a message box depends on the platform's style, so the labels are
        // sorted before they are compared.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Cancel", "OK"}));
        QVERIFY(!sysexWentOut(0));
        QCOMPARE(control<QLabel>(kStatusText)->text(), QStringLiteral("Not sent."));
        QVERIFY(enabled(kTransmitButton));
    }

    void stopEndsAfterTheCurrentMessageAndSaysHowFar()
    {
        // Five messages a second apart: long enough to be stopped.
        EventList dump = korvelPresetDump(5);
        for (midi::event& message : dump)
            message.m_offset = 1;
        load(dump);
        QCOMPARE(transmitButton()->text(), QStringLiteral("Transmit"));
        // Filled in when the second box appears and read at the end. It is declared ahead of
        // answer and so destroyed after it.
        BoxSeen stopped;
        std::unique_ptr<NextWindow> answer;
        // The handler for the second box is created only once the first box is here; made earlier,
        // it could take the "Ready?" box for itself.
        NextWindow ready([&](QWidget* box) {
            answer = closeNextBox(stopped); // the box after the stop
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::mouseClick(transmitButton(), Qt::LeftButton);
        // Stop must not be pressed before a message is out: the lower bound on sent below relies
        // on it.
        QTRY_VERIFY_WITH_TIMEOUT(sysexSent(0) >= 1, 10000);

        // The button is Stop now, and the bar shows how far it has come.
        QCOMPARE(transmitButton()->text(), QStringLiteral("Stop"));
        QVERIFY(transmitButton()->isEnabled());
        auto* bar = control<QProgressBar>(kProgressBar);
        QTRY_VERIFY(bar->isTextVisible());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+%, about .+ left$")).match(bar->text()).hasMatch(),
                 qPrintable(bar->text()));

        QTest::mouseClick(transmitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 10000);
        QTRY_VERIFY(answer && answer->seen);
        // Counted once the document is Loaded again, and it must agree with the box: with 2 sent,
        // the text reads "Stopped after 2 of 5 messages". A count of 5 would mean that the stop
        // had no effect.
        const int sent = sysexSent(0);
        QVERIFY2(sent >= 1 && sent < 5, qPrintable(QString::number(sent)));
        QCOMPARE(stopped.icon, QMessageBox::Warning);
        QCOMPARE(stopped.text, QStringLiteral("Stopped after %1 of 5 messages: the instrument has received only "
                                              "part of the dump.")
                                   .arg(sent));
        QCOMPARE(transmitButton()->text(), QStringLiteral("Transmit"));
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(TransmitTest)
#include "transmit_test.moc"
