// Ferrowick's window for a longer session: it grows, with the room going to
// the events list; Tab and F1 reach the list and the about box; the file
// dialogs offer .syx beside .mid, start in the folder used last and suggest
// a name; numbers read one way.

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <functional>

#include "NextBox.h"
#include "SampleDump.h"
#include "WindowFixture.h"
#include "ferrowick/DumpDocument.h"

using namespace ferrowick;

namespace {

// Rows of the list that are in sight.
int rowsInSight(QTreeView* list)
{
    // Row 0 stands for every row's height. An empty list has no row to measure and gets no
    // positive hint, so the guard returns 0 instead of dividing by it. The integer division drops
    // a row that is only partly in sight.
    const int rowHeight = list->sizeHintForRow(0);
    return rowHeight > 0 ? list->viewport()->height() / rowHeight : 0;
}

// Handles the next file dialog with `use` and answers it with `name`
// typed into its name field (nothing typed: cancelled).
std::unique_ptr<NextWindow> answerFileDialog(std::function<void(QFileDialog*)> use, QString name)
{
    // Both arguments are captured by value because the lambda runs after this function has
    // returned. Whatever `use` itself holds by reference must outlive the dialog, so the callers
    // keep those variables and the returned object in the same scope.
    return std::make_unique<NextWindow>([use, name](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        // A failed QVERIFY here leaves only the lambda, not the test slot that opened the dialog.
        QVERIFY(dialog);
        use(dialog);
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // This is the object name inside Qt's own file dialog; a native dialog of the platform has
        // no such child.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        field->setText(name);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own is protected
    });
}

} // namespace

// Checks the window's layout, keyboard, file dialogs, port lists and number format, each in a slot
// with a fresh window from init(). The slots share only the backend and m_folder, where they write
// under different file names, so they do not depend on each other's order.
class LargerWindowTest : public QObject, public WindowFixture {
    Q_OBJECT
private:
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        // QtTest calls this once before the first init(), so the backend is in place before ports
        // are configured and a window is built.
        installBackend();
        QVERIFY(m_folder.isValid());
    }
    void init()
    {
        // Ports are set again for every test, because portListsFollowPortsThatComeAndGo() leaves
        // others behind, and before the window is built on them.
        configurePorts(1, 1);
        newDialog();
    }
    void cleanup() { m_dialog.reset(); }

    void extraRoomGoesToTheListAndTheFramesAroundIt()
    {
        auto* list = control<QTreeView>(kEventsList);
        // The list needs at least one row: rowsInSight() and the division further down both take
        // the row height from row 0.
        load(korvelPresetDump(200));
        const QSize templateSize = m_dialog->size();
        const QRect listBefore = list->geometry();
        const QRect clearBefore = control(kClearButton)->geometry();
        const QRect transmitBefore = control(kTransmitButton)->geometry();
        const QRect fieldBefore = control(kTrackNameField)->geometry();
        const int rowsBefore = rowsInSight(list);

        m_dialog->resize(templateSize + QSize(200, 150));
        // The new size may arrive only with a later event, so it is awaited; the geometries after
        // it are compared at once.
        QTRY_COMPARE(m_dialog->size(), templateSize + QSize(200, 150));
        // adjusted() holds the top left corner and moves the bottom right one, so the list takes
        // the whole growth. translated() moves a button without changing its size: Clear goes
        // right only, Transmit right and down.
        QCOMPARE(list->geometry(), listBefore.adjusted(0, 0, 200, 150));
        QCOMPARE(control(kClearButton)->geometry(), clearBefore.translated(200, 0));
        QCOMPARE(control(kTransmitButton)->geometry(), transmitBefore.translated(200, 150));
        QCOMPARE(control(kTrackNameField)->geometry(), fieldBefore);
        // Rounding cannot fail this. With rows of 20 pixels, a list of 190 shows 9 rows and must
        // show 9 + 7 = 16 once it is 340 high; it shows 17.
        QVERIFY2(rowsInSight(list) >= rowsBefore + 150 / list->sizeHintForRow(0),
                 qPrintable(QStringLiteral("%1 rows, %2 before").arg(rowsInSight(list)).arg(rowsBefore)));
        // The frames still hold what they framed.
        for (QGroupBox* frame : m_dialog->findChildren<QGroupBox*>())
            QVERIFY(m_dialog->rect().contains(frame->geometry()));
        // Each findChildren() call returns a new list, so begin() and end() have to come from one
        // that is kept.
        const QList<QGroupBox*> frames = m_dialog->findChildren<QGroupBox*>();
        QVERIFY(std::any_of(frames.begin(), frames.end(),
                            [&](QGroupBox* frame) { return frame->geometry().contains(list->geometry()); }));

        // Never smaller than the template; back at its size, all is as built.
        m_dialog->resize(templateSize - QSize(50, 50));
        QTRY_COMPARE(m_dialog->size(), templateSize);
        QCOMPARE(list->geometry(), listBefore);
        QCOMPARE(control(kTransmitButton)->geometry(), transmitBefore);
    }

    void tabReachesTheListAndF1TheAboutBox()
    {
        load(korvelPresetDump(3));
        // The focus is set by hand to fix where Tab starts; the check is that the list comes
        // directly after the channel choice.
        control(kChannelChoice)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control(kEventsList));

        QString caption;
        // Set up before F1 is pressed, so that it is there when the box appears. The callback
        // closes the box, or it would stay open over the window.
        NextWindow about([&](QWidget* box) {
            caption = box->windowTitle();
            box->close();
        });
        QTest::keyClick(m_dialog.get(), Qt::Key_F1);
        QTRY_VERIFY(about.seen);
        QCOMPARE(caption, QStringLiteral("About Ferrowick"));
    }

    // Save As in one folder, as .syx; Open starts there and offers both kinds.
    void fileDialogsOfferSyxAndStartInTheFolderUsedLast()
    {
        // The dump enters as received events with no file behind it, so the name that Save As
        // suggests must come from the dump, as checked below.
        m_dialog->document().takeReceivedEvents(korvelPresetDump(4));
        m_dialog->document().setReceivedTexts();
        m_dialog->document().updateView(DocumentState::Loaded);

        QString suggested;
        QStringList saveFilters;
        const QString syxPath = m_folder.filePath(QStringLiteral("backup.syx"));
        auto save = answerFileDialog(
            [&](QFileDialog* dialog) {
                // Read before the answer is typed, while the field still holds the suggestion;
                // value(0) gives an empty string if there is none.
                suggested = dialog->selectedFiles().value(0);
                saveFilters = dialog->nameFilters();
                dialog->selectNameFilter(saveFilters.value(1));
                // Size, Type and Date show whole.
                auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                QVERIFY(details);
                // Column 0, the file name, is left out; the others must fit their contents.
                for (int column = 1; column < details->header()->count(); ++column)
                    QCOMPARE(details->header()->sectionResizeMode(column), QHeaderView::ResizeToContents);
            },
            syxPath);
        // The click returns only once the dialog has been answered, so `seen` is checked without
        // waiting.
        QTest::mouseClick(control(kSaveAsButton), Qt::LeftButton);
        QVERIFY(save->seen);
        QVERIFY2(suggested.endsWith(QStringLiteral("/korvel-presets.mid")), qPrintable(suggested));
        QCOMPARE(saveFilters, QStringList({"MIDI Files (*.mid)", "SysEx Files (*.syx)"}));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("backup.syx"));
        // Raw SysEx: the messages back to back, as amidi writes them.
        QFile written(syxPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Four messages of 300 bytes make 1,200, which leaves no room for a header or for times
        // between them.
        QCOMPARE(written.size(), qint64(4 * 300));
        // 0xF0 starts a SysEx message. The cast is needed because a signed char would hold it as
        // -16.
        QCOMPARE(static_cast<std::uint8_t>(written.read(1).at(0)), std::uint8_t{0xF0});

        // Emptied first, so that the events compared at the end can only come from the file.
        QTest::mouseClick(control(kClearButton), Qt::LeftButton);
        QString startFolder;
        QStringList openFilters;
        auto open = answerFileDialog(
            [&](QFileDialog* dialog) {
                startFolder = dialog->directory().absolutePath();
                openFilters = dialog->nameFilters();
            },
            syxPath);
        QTest::mouseClick(control(kOpenButton), Qt::LeftButton);
        QVERIFY(open->seen);
        QCOMPARE(startFolder, QDir(m_folder.path()).absolutePath());
        QVERIFY2(openFilters.value(0).contains(QStringLiteral("*.mid")) &&
                     openFilters.value(0).contains(QStringLiteral("*.syx")),
                 qPrintable(openFilters.join(QStringLiteral(" | "))));
        // The raw file marks no count, yet it must come back as the same four messages.
        QCOMPARE(m_dialog->document().events(), korvelPresetDump(4));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("backup.syx"));
    }

    // A device plugged in or out while the window is open shows in the
    // lists, and the port chosen stays chosen by its name.
    void portListsFollowPortsThatComeAndGo()
    {
        auto* inputs = control<QComboBox>(kInputPortChoice);
        // Each call replaces the whole set of inputs and keeps the one output, so a name left out
        // is a device unplugged. The names are taken by value so that they can be moved into the
        // setup.
        const auto configure = [this](std::vector<std::string> inputNames) {
            portlayer::simulated::Setup setup;
            for (std::string& name : inputNames)
                setup.inputs.push_back(portlayer::simulated::PortSetup{std::move(name)});
            setup.outputs.push_back(portlayer::simulated::PortSetup{"Simulated MIDI Out 1"});
            m_backend->configure(setup);
        };
        configure({"Simulated MIDI In 1", "UM-ONE MIDI 1"});
        // Nothing tells the window to refresh; it has to notice the change itself within five
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(inputs->count(), 2, 5000);
        inputs->setCurrentIndex(1);

        // The new port goes in front, which moves the chosen one from index 1 to 2. A choice kept
        // by index would now show "Simulated MIDI In 1".
        configure({"Midi Through Port-0", "Simulated MIDI In 1", "UM-ONE MIDI 1"});
        QTRY_COMPARE_WITH_TIMEOUT(inputs->count(), 3, 5000);
        QCOMPARE(inputs->itemText(0), QStringLiteral("Midi Through Port-0"));
        QCOMPARE(inputs->currentText(), QStringLiteral("UM-ONE MIDI 1"));
        QCOMPARE(inputs->currentIndex(), 2);

        configure({});
        // The text is awaited rather than a count of 0, since the list shows this notice when it
        // has no ports.
        QTRY_COMPARE_WITH_TIMEOUT(inputs->currentText(), QStringLiteral("no input ports detected"), 5000);
        QVERIFY(!enabled(kReceiveButton));
        configure({"UM-ONE MIDI 1"});
        QTRY_COMPARE_WITH_TIMEOUT(inputs->currentText(), QStringLiteral("UM-ONE MIDI 1"), 5000);
        QVERIFY(enabled(kReceiveButton));
    }

    // Counts of messages carry their thousands' separator, as byte counts do.
    void numbersAreGrouped()
    {
        const QString path = m_folder.filePath(QStringLiteral("cut.mid"));
        load(korvelPresetDump(3000, 20));
        QVERIFY(m_dialog->saveDumpFile(path));
        // Half the file leaves roughly half of the 3,000 messages, a count from 1,000 to 1,999.
        // That is why the pattern fixes "1," and lets the other three digits vary.
        std::filesystem::resize_file(path.toStdString(), std::filesystem::file_size(path.toStdString()) / 2);
        QTest::mouseClick(control(kClearButton), Qt::LeftButton);
        BoxSeen warning;
        // Must be waiting before openDumpFile(), which brings up the warning.
        auto box = closeNextBox(warning);
        m_dialog->openDumpFile(path);
        QVERIFY(box->seen);
        QVERIFY2(
            QRegularExpression(QStringLiteral("only 1,\\d{3} messages could be read")).match(warning.text).hasMatch(),
            qPrintable(warning.text));
    }
};

QTEST_MAIN(LargerWindowTest)
#include "larger_window_test.moc"
