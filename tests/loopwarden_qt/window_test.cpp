// Loopwarden's window as the window manager and the desktop see it: its
// labels beside their controls, its kind of window, and its icon.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "loopwarden/TesterView.h"
#include "loopwarden/qt/Controller.h"
#include "loopwarden/qt/InterfacePicture.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "qt/MainDialog.h"

using namespace loopwarden;

namespace {

// The share of the square that the icon covers with opaque pixels.
double coverage(const QImage& image)
{
    // Counts pixels whose alpha is above 200 of 255, so a faint antialiased edge is left out while
    // a nearly solid one counts. A 16 by 16 icon has 256 pixels: 205 opaque ones give about 0.801,
    // 204 give about 0.797.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    return double(opaque) / (image.width() * image.height());
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the first test, and then the tests in the order they are
    // declared. The port list test below configures the backend anew and leaves it without ports,
    // so a test added after it that needs ports must set them up itself.
    void initTestCase() { portlayer::simulated::installLoopback(); }

    void labelsAreLevelWithTheirLists()
    {
        Controller dialog;
        const std::pair<const char*, int> pairs[] = {{"MIDI Output Port", kOutputPortList},
                                                     {"MIDI Input Port", kInputPortList}};
        for (const auto& [text, id] : pairs) {
            // Stays null when no label has exactly this text; the check after the loop then fails
            // and prints the text that was looked for.
            QLabel* label = nullptr;
            for (QLabel* candidate : dialog.findChildren<QLabel*>())
                if (candidate->text() == QString::fromLatin1(text))
                    label = candidate;
            QVERIFY2(label, text);
            auto* list = dialog.findChild<QComboBox*>(QString::number(id));
            QVERIFY(list);
            // Geometry is relative to the parent widget, so the two centres compare only while
            // label and list share one parent.
            QCOMPARE(label->geometry().center().y(), list->geometry().center().y());
            QVERIFY(label->alignment() & Qt::AlignVCenter);
        }
    }

    void mainDialogIsANormalWindowThatKeepsItsSize()
    {
        Controller dialog;
        QCOMPARE(dialog.windowType(), Qt::Window);
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // Both start at the value the test rejects, so the checks at the end fail if the timer's
        // code never ran.
        Qt::WindowModality modality = Qt::ApplicationModal;
        bool enterClosed = true;
        // Queued before the dialog runs, this fires once events are processed. Its closing Escape
        // ends the dialog and gives the Rejected result; without it runMainDialog would keep
        // waiting.
        QTimer::singleShot(0, &dialog, [&] {
            modality = dialog.windowModality();
            QTest::keyClick(&dialog, Qt::Key_Return); // Enter does nothing
            enterClosed = !dialog.isVisible();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(runMainDialog(dialog), int(QDialog::Rejected));
        QCOMPARE(modality, Qt::NonModal);
        QVERIFY(!enterClosed);
    }

    // An interface plugged in while the window is open shows in its lists,
    // the chosen port staying chosen by name; F1 opens the about box.
    void portListsFollowPluggingAndF1OpensTheAboutBox()
    {
        namespace sim = portlayer::simulated;
        auto& backend = sim::install();
        backend.configure(sim::loopbackSetup(sim::kInstant));
        Controller dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* outputs = dialog.findChild<QComboBox*>(QString::number(kOutputPortList));
        auto* startTest = dialog.findChild<QPushButton*>(QString::number(kStartTestButton));
        const QString chosen = outputs->currentText();

        sim::Setup setup = sim::loopbackSetup(sim::kInstant);
        // Inserting in front moves the chosen port from index 0 to 1, so a list that merely kept
        // its index would now show the new port and fail the comparison by name.
        setup.outputs.insert(setup.outputs.begin(), sim::PortSetup{"UM-ONE MIDI 1"});
        backend.configure(setup);
        QTRY_COMPARE_WITH_TIMEOUT(outputs->count(), 2, 5000);
        QCOMPARE(outputs->itemText(0), QStringLiteral("UM-ONE MIDI 1"));
        QCOMPARE(outputs->currentText(), chosen);

        backend.configure(sim::Setup{});
        QTRY_COMPARE_WITH_TIMEOUT(outputs->currentText(), QStringLiteral("no output ports detected"), 5000);
        QVERIFY(!startTest->isEnabled());

        QString caption;
        QTimer closeAbout;
        connect(&closeAbout, &QTimer::timeout, &dialog, [&] {
            if (QWidget* box = QApplication::activeModalWidget(); box && box != &dialog) {
                caption = box->windowTitle();
                box->close();
            }
        });
        // Started before F1 is pressed, because a modal box can hold up the key click until
        // something closes it.
        closeAbout.start(20);
        QTest::keyClick(&dialog, Qt::Key_F1);
        QTRY_COMPARE(caption, QStringLiteral("About Loopwarden"));
    }

    // At 16 to 32 pixels the panel fills the square instead of a thin strip.
    void smallIconsFillTheirSquare()
    {
        for (int side : {16, 24, 32}) {
            const QImage icon = iconPicture(side);
            QCOMPARE(icon.size(), QSize(side, side));
            QVERIFY2(coverage(icon) > 0.8, qPrintable(QString::number(side)));
        }
        QCOMPARE(iconPicture(64), interfacePicture(64));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
