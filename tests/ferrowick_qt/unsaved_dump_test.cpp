// Ferrowick's window does not let a received or edited dump go unsaved
// without asking: Escape, the close box and Clear ask first, and the
// caption marks such a dump.

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "NextBox.h"
#include "SampleDump.h"
#include "WindowFixture.h"
#include "ferrowick/DumpDocument.h"

using namespace ferrowick;

namespace {

// The ways to lose a dump. Escape and the close box end the dialog, while Clear empties it and
// leaves the window open, which is why left() has to tell them apart.
enum class Leaving { Escape, CloseBox, Clear };
// The three buttons of the question; only Cancel keeps the dump where it is.
enum class Answer { Save, Discard, Cancel };

} // namespace

// Both enums are columns of test data, which QTest stores as QVariant, so Qt has to know them as
// metatypes.
Q_DECLARE_METATYPE(Leaving)
Q_DECLARE_METATYPE(Answer)

class UnsavedDumpTest : public QObject, public WindowFixture {
    Q_OBJECT
private:
    // One folder serves the whole run and is deleted with the test object. Files therefore outlast
    // a single test, and init() has to remove the saved one.
    QTemporaryDir m_folder;

    QString savedPath() const { return m_folder.filePath(QStringLiteral("kept.mid")); }
    // A dump opened from a file, then edited in the Trackname field.
    void openAndEdit()
    {
        // The round trip through opened.mid gives the dump a file name and a caption without the
        // asterisk, so the asterisk checked at the end can come only from the typing.
        load(korvelPresetDump(3));
        QVERIFY(m_dialog->saveDumpFile(m_folder.filePath(QStringLiteral("opened.mid"))));
        m_dialog->openDumpFile(m_folder.filePath(QStringLiteral("opened.mid")));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("opened.mid"));
        QTest::keyClicks(control(kTrackNameField), "Bass");
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("*opened.mid"));
    }
    void leave(Leaving how)
    {
        switch (how) {
        case Leaving::Escape: QTest::keyClick(m_dialog.get(), Qt::Key_Escape); break;
        case Leaving::CloseBox: m_dialog->close(); break;
        case Leaving::Clear: QTest::mouseClick(control(kClearButton), Qt::LeftButton); break;
        }
    }
    // Whether the dialog is gone (closing) or the dump is (Clear).
    bool left(Leaving how) const
    {
        // After Clear the dialog is still visible, so the empty event list is the sign; for the
        // other two it is the hidden window.
        return how == Leaving::Clear ? m_dialog->document().events().empty() : !m_dialog->isVisible();
    }

private slots:
    void initTestCase()
    {
        installBackend();
        QVERIFY(m_folder.isValid());
    }
    void init()
    {
        // A kept.mid from an earlier row would let a save that wrote nothing go unnoticed, since
        // the test reads this file back.
        QFile::remove(savedPath());
        configurePorts(2, 2);
        newDialog();
    }
    void cleanup() { m_dialog.reset(); }

    void aReceivedDumpIsMarkedUnsaved()
    {
        QTest::mouseClick(control(kReceiveButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(kStatusText)->text(), QStringLiteral("waiting for sysex data..."),
                                  10000);
        // The bytes are sent in only after the status shows that the dialog is waiting for them.
        // Four times the wire rate shortens the wait.
        m_backend->inject(0, bytesOf(korvelPresetDump(2)), portlayer::simulated::kWireBytesPerSecond * 4);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 20000);
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("*untitled.mid"));
    }

    void leavingAnUnsavedDumpAsks_data()
    {
        QTest::addColumn<Leaving>("how");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("goes");
        const std::pair<const char*, Leaving> ways[] = {
            {"Escape", Leaving::Escape}, {"close box", Leaving::CloseBox}, {"Clear", Leaving::Clear}};
        // Three ways times three answers make nine rows, with names such as "Clear, Discard". The
        // expected result depends on the answer alone: Cancel stays, the other two go.
        for (const auto& [name, how] : ways) {
            QTest::addRow("%s, Save", name) << how << Answer::Save << true;
            QTest::addRow("%s, Discard", name) << how << Answer::Discard << true;
            QTest::addRow("%s, Cancel", name) << how << Answer::Cancel << false;
        }
    }
    void leavingAnUnsavedDumpAsks()
    {
        QFETCH(Leaving, how);
        QFETCH(Answer, answer);
        QFETCH(bool, goes);
        openAndEdit();

        BoxSeen question;
        QStringList buttons;
        QString suggested;
        NextWindow box([&](QWidget* window) {
            auto* asked = qobject_cast<QMessageBox*>(window);
            QVERIFY(asked);
            // Copied out now, because the click at the end of this handler answers the box, and
            // the checks run after leave() has returned.
            question = {asked->windowTitle(), asked->text(), asked->icon()};
            for (QAbstractButton* button : asked->buttons())
                buttons << button->text();
            // The second handler has to be waiting before Save is clicked, since that click brings
            // up the file dialog. It is on the heap to outlive this lambda, and its parent
            // m_dialog deletes it.
            if (answer == Answer::Save) {
                // The file dialog comes next: save under another name.
                auto* dialog = new NextWindow([&](QWidget* next) {
                    auto* files = qobject_cast<QFileDialog*>(next);
                    QVERIFY2(files, next->metaObject()->className());
                    // value(0) gives an empty string if nothing is selected, where indexing would
                    // be out of range; the check on the suggested name then fails with a message.
                    suggested = files->selectedFiles().value(0);
                    // This is the object name of the name field in Qt's own file dialog. A native
                    // dialog has no such child, and the QVERIFY below would fail.
                    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    QVERIFY(name);
                    name->setText(savedPath());
                    // The cast changes only the access check: accept() is virtual, so
                    // QFileDialog's version still runs.
                    static_cast<QDialog*>(files)->accept(); // QFileDialog's own is protected
                });
                dialog->setParent(m_dialog.get());
            }
            const auto which = answer == Answer::Save      ? QMessageBox::Save
                               : answer == Answer::Discard ? QMessageBox::Discard
                                                           : QMessageBox::Cancel;
            asked->button(which)->click();
        });
        leave(how);
        QVERIFY(box.seen);
        QCOMPARE(question.text, QStringLiteral("Save the received dump?"));
        QCOMPARE(question.caption, QStringLiteral("Ferrowick"));
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Cancel", "Discard", "Save"}));
        QCOMPARE(left(how), goes);
        if (answer == Answer::Save) {
            QVERIFY2(suggested.endsWith(QStringLiteral("/opened.mid")), qPrintable(suggested));
            // Reading the file back into the same dialog replaces what is left there, so the name
            // and the three events can come only from kept.mid.
            m_dialog->openDumpFile(savedPath()); // the edit went into the file
            QCOMPARE(m_dialog->document().trackName(), std::string("Bass"));
            QCOMPARE(m_dialog->document().events().size(), 3u);
        }
        // After Cancel the dump must still count as unsaved, so the asterisk stays.
        if (!goes)
            QCOMPARE(m_dialog->windowTitle(), QStringLiteral("*opened.mid"));
    }

    // Opened or saved and not changed since: nothing to ask.
    void aSavedDumpGoesWithoutAQuestion_data()
    {
        QTest::addColumn<Leaving>("how");
        QTest::newRow("Escape") << Leaving::Escape;
        QTest::newRow("close box") << Leaving::CloseBox;
        QTest::newRow("Clear") << Leaving::Clear;
    }
    void aSavedDumpGoesWithoutAQuestion()
    {
        QFETCH(Leaving, how);
        openAndEdit();
        // Saving under a new name also renames the document and removes the asterisk, which makes
        // this the state in which no question is due.
        QVERIFY(m_dialog->saveDumpFile(savedPath()));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("kept.mid"));
        // Should a box appear after all, closing it keeps the test from hanging on it, and seen
        // records the failure.
        NextWindow unexpected([](QWidget* window) { window->close(); });
        leave(how);
        QVERIFY(!unexpected.seen);
        QVERIFY(left(how));
    }
};

QTEST_MAIN(UnsavedDumpTest)
#include "unsaved_dump_test.moc"
