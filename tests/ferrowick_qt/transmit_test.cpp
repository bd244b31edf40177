// Transmitting from Ferrowick's window: the "Ready?" box can be refused.

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "NextWindow.h"
#include "SampleDump.h"
#include "WindowFixture.h"

using namespace ferrowick;

namespace {
enum class Refusal { Escape, CloseBox, CancelButton };
} // namespace

Q_DECLARE_METATYPE(Refusal)

class TransmitTest : public QObject, public WindowFixture {
    Q_OBJECT
private:
    bool sysexWentOut(unsigned port)
    {
        for (const auto& message : m_backend->sentMessages(port))
            if (!message.empty() && message[0] == 0xF0)
                return true;
        return false;
    }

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
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Cancel", "OK"}));
        QVERIFY(!sysexWentOut(0));
        QCOMPARE(control<QLabel>(kStatusText)->text(), QStringLiteral("Not sent."));
        QVERIFY(enabled(kTransmitButton));
    }
};

QTEST_MAIN(TransmitTest)
#include "transmit_test.moc"
