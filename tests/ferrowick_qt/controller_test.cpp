// Ferrowick's main dialog on the offscreen platform, driven like a user
// would, on the simulated MIDI backend.

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

#include "SampleDump.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/ByteRows.h"
#include "ferrowick/qt/ByteView.h"
#include "ferrowick/qt/CAboutDlg.h"
#include "ferrowick/qt/Controller.h"
#include "Controls.h"
#include "NextBox.h"
#include "WindowFixture.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "qt/DialogUnits.h"
#include "qt/MainDialog.h"

using namespace ferrowick;
using portlayer::simulated::PortSetup;

// Drives the Controller dialog with simulated clicks, keys and injected MIDI, then compares what
// the widgets, the document and the simulated backend hold. Each test slot runs between init() and
// cleanup(), so it starts with a newly built, empty dialog and two ports each way; tests that need
// a dump put one in with load(), openDumpFile() or a reception. The backend and the temporary
// folder are shared by the whole run. Where an action opens a window, a NextWindow has to exist
// before that action, because the call may not return until the window has been answered.
class ControllerTest : public QObject, public WindowFixture {
    Q_OBJECT
private:
    // Lives as long as the test object and is deleted with its contents, so files written by one
    // slot stay visible to later ones.
    QTemporaryDir m_folder;

    // Reads the model's display text, not what is painted, so a column too narrow for its text
    // does not matter here. Rows and columns count from zero.
    QString cell(int row, int column) { return rows()->index(row, column).data().toString(); }

private slots:
    void initTestCase()
    {
        // Has to come before the first init(): configurePorts() goes through the m_backend pointer
        // that this sets. A failed check in this slot makes Qt Test skip the tests.
        installBackend();
        QVERIFY(m_folder.isValid());
    }
    void init()
    {
        // The ports are set before the dialog is built, so that the new dialog finds them when it
        // fills its port choices.
        configurePorts(2, 2);
        newDialog();
    }
    // Runs after a failed test too, so no dialog, and no watcher parented to it, lives on into the
    // next slot.
    void cleanup() { m_dialog.reset(); }

    void startState()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("empty.mid"));
        QCOMPARE(control<QLineEdit>(kTrackNameField)->text(), QString());
        QCOMPARE(control<QLineEdit>(kInstrumentField)->text(), QString());
        QCOMPARE(control<QLineEdit>(kDumpTypeField)->text(), QString());
        QVERIFY(control<QLineEdit>(kDumpTypeField)->isReadOnly());
        QCOMPARE(rows()->rowCount(), 0);
        QVERIFY(enabled(kOpenButton));
        QVERIFY(enabled(kReceiveButton));
        QVERIFY(enabled(kInputPortChoice));
        // What needs a dump is disabled while there is none. The identifier is passed as the
        // message, as the loop would otherwise not tell which control failed.
        for (int id : {kSaveAsButton, kClearButton, kTransmitButton, kOutputPortChoice, kChannelChoice})
            QVERIFY2(!enabled(id), qPrintable(QString::number(id)));
        auto* channel = control<QComboBox>(kChannelChoice);
        QCOMPARE(channel->count(), 16);
        QCOMPARE(channel->itemText(0), QStringLiteral("1"));
        QCOMPARE(channel->itemText(15), QStringLiteral("16"));
        QCOMPARE(channel->currentText(), QStringLiteral("1"));
        QCOMPARE(control<QLabel>(kStatusText)->text(), QString());
        // isHidden() is true only when the bar itself is hidden, whereas !isVisible() would also
        // hold if just its parent were not shown.
        QVERIFY(control<QProgressBar>(kProgressBar)->isHidden());
        QCOMPARE(control<QLabel>(kVersionText)->text(), QStringLiteral("Version 3.5"));
        auto* inputs = control<QComboBox>(kInputPortChoice);
        QCOMPARE(inputs->count(), 2);
        QCOMPARE(inputs->itemText(1), QStringLiteral("Simulated MIDI In 2"));
        QCOMPARE(control<QComboBox>(kOutputPortChoice)->itemText(0), QStringLiteral("Simulated MIDI Out 1"));
        QCOMPARE(rows()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("No."));
        QCOMPARE(rows()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Header"));
        QCOMPARE(rows()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Length"));
        auto* list = control<QTreeView>(kEventsList);
        QCOMPARE(list->columnWidth(0), 35);
        QCOMPARE(list->columnWidth(1), 140);
        QCOMPARE(list->columnWidth(2), 70);
        // The comparison is with the focus widget of the whole application, so the dialog must be
        // the active window by now; newDialog() has waited for it to be exposed.
        QCOMPARE(QApplication::focusWidget(), control(kTrackNameField));
    }

    // Tab visits the controls that take the tab stop in template order, then the list.
    void tabFollowsTheTemplateOrder()
    {
        // The order is part of the check, as QList compares element by element. The read-only
        // kDumpTypeField is left out, so it must not take the tab stop.
        const QList<int> expected{kTrackNameField,   kInstrumentField, kClearButton,  kReceiveButton,
                                  kTransmitButton,   kOpenButton,      kSaveAsButton, kInputPortChoice,
                                  kOutputPortChoice, kChannelChoice,   kEventsList};
        QList<int> visited;
        QWidget* const first = control(kTrackNameField);
        QWidget* widget = first;
        do {
            bool isId = false;
            const int id = widget->objectName().toInt(&isId);
            // Helper widgets without a numeric object name are passed over. Disabled controls
            // still count, because the focus policy does not depend on the enabled state; in the
            // empty dialog Clear and Transmit are disabled and yet expected.
            if (isId && (widget->focusPolicy() & Qt::TabFocus))
                visited.append(id);
            // The focus chain is a ring, so the walk ends when it is back at the first field. The
            // size limit ends it early when too many controls turn up: with 11 expected it stops
            // at the 12th, and the comparison then fails.
            widget = widget->nextInFocusChain();
        } while (widget != first && visited.size() <= expected.size());
        QCOMPARE(visited, expected);
    }

    void withoutPortsTheChoicesSaySo()
    {
        configurePorts(0, 0);
        // init() has already built a dialog with two ports each way; this one replaces it. The new
        // Controller is constructed before the old one is destroyed, so both exist for a moment.
        newDialog();
        QCOMPARE(control<QComboBox>(kInputPortChoice)->currentText(), QStringLiteral("no input ports detected"));
        QCOMPARE(control<QComboBox>(kOutputPortChoice)->currentText(), QStringLiteral("no output ports detected"));
        QVERIFY(!enabled(kReceiveButton));
        load(korvelPresetDump(2));
        QVERIFY(!enabled(kTransmitButton)); // even with a loaded dump
    }

    // Every control lies inside the dialog and no two overlap, whatever
    // font stands in for the dialog font.
    void controlsFitAndDoNotOverlap()
    {
        const QRect client = m_dialog->rect();
        const int ids[] = {kTrackNameField, kDumpTypeField, kInstrumentField, kClearButton,     kReceiveButton,
                           kTransmitButton, kOpenButton,    kSaveAsButton,    kInputPortChoice, kOutputPortChoice,
                           kChannelChoice,  kProgressBar,   kVersionText,     kStatusText,      kEventsList};
        for (int a : ids) {
            // geometry() is relative to the parent widget, so this comparison and the one below
            // hold for controls that are direct children of the dialog.
            QVERIFY2(client.contains(control(a)->geometry()), qPrintable(QString::number(a)));
            // Taking only pairs with a < b compares each pair once and never a control with
            // itself.
            for (int b : ids)
                if (a < b)
                    QVERIFY2(!control(a)->geometry().intersects(control(b)->geometry()),
                             qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
        }
    }

    void saveAsWritesTheFileAndOpenShowsItAgain()
    {
        // Byte 4 is 0x43 here and is expected back as 0x40: saving clears the low four bits, which
        // hold the channel, and keeps the rest.
        load(brelkinDump(kTundrix, 3, 300, 0x43));
        QTest::keyClicks(control(kTrackNameField), "My presets");
        const QString path = m_folder.filePath(QStringLiteral("backup.mid"));
        m_dialog->saveDumpFile(path);
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("backup.mid"));

        // A second dialog makes sure that what is checked below was read from the file and is not
        // left over from the dialog that saved it.
        newDialog();
        m_dialog->openDumpFile(path);
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("backup.mid"));
        QCOMPARE(control<QLineEdit>(kDumpTypeField)->text(), QStringLiteral("Tundrix Presets"));
        QCOMPARE(control<QLineEdit>(kTrackNameField)->text(), QStringLiteral("My presets"));
        QCOMPARE(control<QLineEdit>(kInstrumentField)->text(), QString());
        QCOMPARE(rows()->rowCount(), 3);
        // Row numbers start at zero, so the third row shows "2".
        QCOMPARE(cell(2, 0), QStringLiteral("2"));
        QCOMPARE(cell(0, 1), QStringLiteral("f0 31 00 56 40")); // channel cleared in the file
        QCOMPARE(cell(0, 2), QStringLiteral("300"));
        QVERIFY(enabled(kSaveAsButton) && enabled(kClearButton) && enabled(kTransmitButton));
        // With a dump loaded, Open and Receive stay off until Clear has emptied the document.
        QVERIFY(!enabled(kOpenButton) && !enabled(kReceiveButton));
    }

    void saveAsFailureShowsAnErrorBox()
    {
        load(korvelPresetDump(1));
        BoxSeen box;
        // The watcher keeps a reference to `box`, which is therefore declared first and destroyed
        // last. It polls by timer, so it gets its turn inside the box's own event loop while
        // saveDumpFile() is still waiting.
        auto watcher = closeNextBox(box);
        m_dialog->saveDumpFile(m_folder.filePath(QStringLiteral("no such folder/backup.mid")));
        QVERIFY(watcher->seen);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QStringLiteral("backup.mid")), qPrintable(box.text));
        // A failed save must leave the document's title as load() set it.
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("dump.mid"));
    }

    void clearEmptiesTheDocument()
    {
        load(korvelPresetDump(4));
        QCOMPARE(rows()->rowCount(), 4);
        // No watcher is set here: Clear is expected to ask nothing about a dump that came from
        // load().
        QTest::mouseClick(control(kClearButton), Qt::LeftButton);
        QCOMPARE(rows()->rowCount(), 0);
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("empty.mid"));
        QCOMPARE(control<QLineEdit>(kDumpTypeField)->text(), QString());
        QVERIFY(enabled(kOpenButton) && enabled(kReceiveButton) && !enabled(kClearButton));
    }

    void enterDoesNothing()
    {
        // Return and the keypad's Enter are separate key codes, and a QDialog by default presses
        // its default button on either. One goes to a field and the other to the dialog itself, so
        // both ways in are covered.
        QTest::keyClick(control(kTrackNameField), Qt::Key_Return);
        QTest::keyClick(m_dialog.get(), Qt::Key_Enter);
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_dialog->document().state(), DocumentState::Empty);
    }

    void receiveRecordsADumpAndEscapeWaitsForItsEnd()
    {
        // Index 1 is the second input, and the injection below has to name the same port to be
        // heard.
        control<QComboBox>(kInputPortChoice)->setCurrentIndex(1);
        QTest::mouseClick(control(kReceiveButton), Qt::LeftButton);
        QCOMPARE(m_dialog->document().state(), DocumentState::Busy);
        QVERIFY(!enabled(kReceiveButton) && !enabled(kOpenButton));
        // The document is busy at once, but the receiver gets ready later. The dump may only be
        // injected after this text has appeared, or its start could be lost.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(kStatusText)->text(), QStringLiteral("waiting for sysex data..."),
                                  10000);
        QVERIFY(control<QProgressBar>(kProgressBar)->isVisible());
        // The bar says what to do now.
        QVERIFY(control<QProgressBar>(kProgressBar)->isTextVisible());
        QCOMPARE(control<QProgressBar>(kProgressBar)->format(), QStringLiteral("Start the dump on the instrument now"));

        // Neither Escape nor the close box ends a running reception.
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        m_dialog->close();
        QVERIFY(m_dialog->isVisible());

        const EventList dump = korvelPresetDump(6);
        // Six messages of 300 bytes make 1800 bytes, sent at four times the wire rate to keep the
        // test short while the data still arrives over time.
        m_backend->inject(1, bytesOf(dump), portlayer::simulated::kWireBytesPerSecond * 4);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 20000);
        QCOMPARE(m_dialog->document().events(), dump);
        QCOMPARE(control<QLineEdit>(kDumpTypeField)->text(), QStringLiteral("Korvel Presets"));
        // The placeholder words are placeholder text, not the fields' own.
        QCOMPARE(control<QLineEdit>(kTrackNameField)->text(), QString());
        QCOMPARE(control<QLineEdit>(kTrackNameField)->placeholderText(), QStringLiteral("trackname"));
        QCOMPARE(control<QLineEdit>(kInstrumentField)->text(), QString());
        QCOMPARE(control<QLineEdit>(kInstrumentField)->placeholderText(), QStringLiteral("instrument"));
        QCOMPARE(control<QLabel>(kStatusText)->text(), QStringLiteral("Received 6 messages"));
        // The star marks a dump that is not saved yet, which is why closing the dialog further
        // down brings up a question.
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("*untitled.mid"));
        QCOMPARE(rows()->rowCount(), 6);
        QVERIFY(control<QProgressBar>(kProgressBar)->isHidden());
        QVERIFY(enabled(kSaveAsButton) && enabled(kTransmitButton) && enabled(kChannelChoice));
        QVERIFY(!enabled(kInputPortChoice) && enabled(kOutputPortChoice));
        // The document can be Loaded a little before the dialog's timer has stopped, so the test
        // waits for that before it tries Escape again.
        QTRY_VERIFY(!m_dialog->isTimerActive());

        // Now Escape closes, once the unsaved dump is let go.
        NextWindow discard(
            [](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Discard)->click(); });
        // The key click returns only after the question has been answered, so `seen` and the
        // visibility can be checked without waiting.
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        QVERIFY(discard.seen);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    }

    void transmitSendsOnTheChosenChannelAfterReady()
    {
        // Byte 4 starts as 0x40, which is channel 1. Choosing index 9, shown as "10", must turn it
        // into 0x40 + 9 = 0x49 on the wire.
        const EventList dump = brelkinDump(kKorvel, 3, 200, 0x40);
        load(dump);
        control<QComboBox>(kChannelChoice)->setCurrentIndex(9); // "10"
        control<QComboBox>(kOutputPortChoice)->setCurrentIndex(1);
        BoxSeen ready;
        auto watcher = closeNextBox(ready);
        QTest::mouseClick(control(kTransmitButton), Qt::LeftButton);
        QCOMPARE(m_dialog->document().state(), DocumentState::Busy);
        // The event loop that runs during this wait lets the "Ready?" box open and the watcher
        // answer it; the document returns to Loaded when the transmission is over.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 20000);

        QCOMPARE(ready.caption, QStringLiteral("Ready?"));
        QCOMPARE(ready.icon, QMessageBox::Information);
        QVERIFY2(ready.text.startsWith(QStringLiteral("On your Korvel please press")), qPrintable(ready.text));
        std::vector<std::uint8_t> expected;
        // The loop variable is a copy, so `dump` keeps its 0x40 and can still be compared with the
        // document afterwards.
        for (midi::event e : dump) {
            e[4] = 0x49;
            expected.insert(expected.end(), e.begin(), e.end());
        }
        // Only messages that begin with F0 are joined, so anything else the backend recorded on
        // this output does not disturb the comparison.
        std::vector<std::uint8_t> sysex;
        for (const auto& message : m_backend->sentMessages(1))
            if (!message.empty() && message[0] == 0xF0)
                sysex.insert(sysex.end(), message.begin(), message.end());
        QCOMPARE(sysex, expected);
        QCOMPARE(m_dialog->document().events(), dump); // the document keeps its channel
        QCOMPARE(cell(0, 1), QStringLiteral("f0 31 00 59 40"));
        QCOMPARE(control<QLabel>(kStatusText)->text(), QString());
        QVERIFY(control<QProgressBar>(kProgressBar)->isHidden());
    }

    // Five-digit row numbers fit the "No." column; short lists keep its width.
    void numberColumnGrowsForLongLists()
    {
        auto* list = control<QTreeView>(kEventsList);
        // Qt's item views keep the focus frame margin plus one pixel free on each side of a cell's
        // text.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        // The short list comes between two long ones, so the column must also return to 35 pixels
        // after it has grown.
        for (const int count : {12345, 999, 100000}) {
            // Eight bytes are five header bytes, two data bytes and the closing F7, which keeps
            // even 100000 messages quick to build.
            load(brelkinDump(kKorvel, static_cast<std::size_t>(count), 8));
            // Numbers start at zero, so 12345 rows end at 12344 and 100000 rows at 99999; both
            // have five digits.
            const QString largest = QString::number(count - 1);
            QCOMPARE(cell(count - 1, 0), largest);
            if (count < 1000) {
                QCOMPARE(list->columnWidth(0), 35);
                continue;
            }
            // This is the width left for the text itself. elidedText() gives the string back
            // unchanged only if it fits in there.
            const int room = list->columnWidth(0) - 2 * margin;
            QVERIFY2(list->fontMetrics().elidedText(largest, Qt::ElideRight, room) == largest,
                     qPrintable(QStringLiteral("%1 in %2 pixels").arg(largest).arg(list->columnWidth(0))));
        }
    }

    // Each label stands level with the control it names, and the port and
    // channel choices are no taller than the buttons beside them.
    void labelsAreLevelWithTheirControls()
    {
        const std::pair<const char*, int> pairs[] = {
            {"Input", kInputPortChoice}, {"Channel", kChannelChoice}, {"Output", kOutputPortChoice}};
        for (const auto& [text, id] : pairs) {
            QLabel* label = nullptr;
            // The labels are found by their exact text. If several had the same text, the last one
            // found would be taken.
            for (QLabel* candidate : m_dialog->findChildren<QLabel*>())
                if (candidate->text() == QString::fromLatin1(text))
                    label = candidate;
            QVERIFY2(label, text);
            QCOMPARE(label->geometry().center().y(), control(id)->geometry().center().y());
            // Equal centres alone are not enough: the text must also be centred within the label,
            // or it would sit higher or lower than the control's.
            QVERIFY(label->alignment() & Qt::AlignVCenter);
            QVERIFY(control(id)->height() <= control(kReceiveButton)->height());
        }
    }

    // A double click on a row, or Enter on the selected row, shows the
    // message's bytes; Enter anywhere else still does nothing.
    void rowsOpenTheirBytes()
    {
        const EventList dump = brelkinDump(kKorvel, 3, 40);
        load(dump);
        auto* list = control<QTreeView>(kEventsList);
        QString title;
        QString text;
        // A failed QVERIFY leaves only this lambda. `title` and `text` then keep their old values,
        // and the comparisons after the window has closed fail as well.
        auto readAndClose = [&](QWidget* window) {
            auto* view = qobject_cast<ByteView*>(window);
            QVERIFY(view);
            title = view->windowTitle();
            QVERIFY(view->text()->isReadOnly());
            // Selected and copied as a user does it.
            QApplication::clipboard()->clear();
            QTest::keyClick(view->text(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view->text(), Qt::Key_C, Qt::ControlModifier);
            text = QApplication::clipboard()->text();
            view->close();
        };

        {
            // Enter without a selected row, and Enter in a field.
            NextWindow unexpected([](QWidget* window) { window->close(); });
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            QTest::keyClick(control(kTrackNameField), Qt::Key_Return);
            // The watcher polls every 20 ms, so 100 ms give it several chances to notice a window.
            // It goes out of scope right after and cannot take the window meant for the next one.
            QTest::qWait(100);
            QVERIFY(!unexpected.seen);
        }

        {
            NextWindow view(readAndClose);
            // Making the row current also selects it, and that is the difference from the Enter
            // above that did nothing.
            list->setCurrentIndex(rows()->index(2, 0));
            QTest::keyClick(list, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(view.seen, 5000);
        }
        QCOMPARE(title, QStringLiteral("Message 2: 40 bytes"));
        const std::string expected = byteRows(dump[2]);
        // byteRows() ends its last row with a newline and the copied text does not, so one is
        // added before comparing.
        QCOMPARE(text + QLatin1Char('\n'), QString::fromLatin1(expected.c_str()));
        QCOMPARE(m_dialog->document().state(), DocumentState::Loaded);
        QVERIFY(m_dialog->isVisible());

        {
            NextWindow view(readAndClose);
            // visualRect() is in the viewport's coordinates, and item views get their mouse events
            // there, so the clicks go to the viewport and not to the list.
            const QRect row0 = list->visualRect(rows()->index(0, 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row0.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row0.center());
            QTRY_VERIFY_WITH_TIMEOUT(view.seen, 5000);
        }
        QCOMPARE(title, QStringLiteral("Message 0: 40 bytes"));
    }

    // The largest message the receiver keeps opens with all its rows.
    void byteViewHoldsTheLongestMessage()
    {
        EventList dump = brelkinDump(kKorvel, 1, 262144);
        // The view has the dialog as its parent but lives on the stack; it is destroyed at the end
        // of this slot, before the dialog, and so is not deleted twice.
        ByteView view(dump[0], 0, m_dialog.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // At 16 bytes a row, 262144 bytes fill exactly 16384 rows. The last one starts at 262144 -
        // 16 = 262128, which is 0x3fff0. An extra empty line at the end would make the count
        // 16385.
        QCOMPARE(view.text()->document()->blockCount(), 16384);
        QVERIFY(view.text()->document()->lastBlock().text().startsWith(QStringLiteral("0003fff0  ")));
    }

    void aboutBoxClosesOnEnterAndItsPictureFits()
    {
        CAboutDlg about(m_dialog.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* picture = about.findChild<QLabel*>(QStringLiteral("picture"));
        QVERIFY(picture);
        const QPixmap pixmap = picture->pixmap();
        // A pixmap with the window's own pixel ratio is drawn without scaling. On a screen with
        // ratio 2, for instance, it has twice as many pixels each way as the space it takes up.
        QCOMPARE(pixmap.devicePixelRatio(), about.devicePixelRatioF());
        const QSize shown = pixmap.deviceIndependentSize().toSize();
        QVERIFY(shown.width() <= picture->contentsRect().width() && shown.height() <= picture->contentsRect().height());
        // The picture must also fill the label's height; the one pixel allowed is for rounding to
        // whole pixels.
        QVERIFY(shown.height() >= picture->contentsRect().height() - 1);
        QTest::keyClick(&about, Qt::Key_Return);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    // A normal top-level window, not a dialog window; not modal, so that
    // the window manager does not take it for a dialog box. It starts at
    // its template's size, which is also its smallest.
    void mainDialogIsANormalWindowThatStartsAtItsTemplateSize()
    {
        QCOMPARE(m_dialog->windowType(), Qt::Window);
        QVERIFY(!(m_dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const DialogUnits du(m_dialog->font());
        // The template's size is in dialog units, which depend on the font, so the expected pixels
        // are worked out from the font the dialog really has.
        QCOMPARE(m_dialog->size(), QSize(du.x(322), du.y(234)));
        QCOMPARE(m_dialog->minimumSize(), m_dialog->size());
        QVERIFY(m_dialog->maximumWidth() > m_dialog->width() && m_dialog->maximumHeight() > m_dialog->height());
        // init() has already shown the dialog; it is hidden so that runMainDialog() starts with
        // one that is not on screen.
        m_dialog->hide();
        // Starts with a value the final check rejects, so the test also fails if the timer's
        // function never ran.
        Qt::WindowModality modality = Qt::ApplicationModal;
        // runMainDialog() blocks until the dialog closes, so the check is queued first and runs
        // inside its event loop. The Escape at its end is what lets the call return.
        QTimer::singleShot(0, m_dialog.get(), [&] {
            modality = m_dialog->windowModality();
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        });
        QCOMPARE(runMainDialog(*m_dialog), int(QDialog::Rejected));
        QCOMPARE(modality, Qt::NonModal);
    }

    void contextMenuOpensTheAboutBox()
    {
        QString item;
        QString version;
        QString caption;
        NextWindow menu([&](QWidget* window) {
            auto* popup = qobject_cast<QMenu*>(window);
            QVERIFY(popup && !popup->actions().isEmpty());
            item = popup->actions().first()->text();
            // The about box comes next; close it once it is up.
            auto* about = new NextWindow([&](QWidget* box) {
                caption = box->windowTitle();
                version = box->findChild<QLabel*>(QString::number(kVersionText))->text();
                QVERIFY(!box->findChild<QPushButton*>(QStringLiteral("1"))->isVisible());
                box->close();
            });
            // This watcher has to outlive the menu's handler, so it is made on the heap and the
            // dialog deletes it. It is set up before the action is triggered, in case the about
            // box blocks there.
            about->setParent(m_dialog.get());
            popup->actions().first()->trigger();
            popup->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), m_dialog->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(m_dialog.get(), &event);
        QCOMPARE(item, QStringLiteral("&About Ferrowick..."));
        // The menu was handled while the event was being sent, but the about box may follow later,
        // hence the wait. Its handler sets caption and version in one go, so the version needs no
        // wait of its own.
        QTRY_COMPARE(caption, QStringLiteral("About Ferrowick"));
        QCOMPARE(version, QStringLiteral("Version 3.5"));
    }
};

// Supplies a main() that creates the application and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ControllerTest)
#include "controller_test.moc"
