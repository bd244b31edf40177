// A document from an incomplete file in Ferrowick's dialog: the caption says
// so, and Save As and Transmit go on only after the user's yes.

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

#include "Controls.h"
#include "NextBox.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/qt/Controller.h"
#include "ports/layer/simulated/SimulatedBackend.h"

using namespace ferrowick;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A complete message of eight bytes, F0 and F7 included. cutFile() writes the F0 by itself, since
// the file format puts a length between it and the rest.
const Bytes kPreset{0xF0, 0x31, 0x00, 0x59, 0x40, 0x11, 0x22, 0xF7};

// A one-track file of two Korvel presets whose second one is cut off.
Bytes cutFile()
{
    Bytes track;
    for (int i = 0; i < 2; ++i) {
        // Delta time 0, the status F0 and the count of bytes that follow, here 7. One byte is
        // enough for this count only below 128, as MIDI files store it with variable length.
        track.insert(track.end(), {0x00, 0xF0, static_cast<std::uint8_t>(kPreset.size() - 1)});
        track.insert(track.end(), kPreset.begin() + 1, kPreset.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // The header announces format 0, one track and 24 ticks per quarter note. The track length is
    // that of the whole track: two events of 10 bytes and 4 for the end mark, so 24.
    Bytes file{'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
               1,   0,   24,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(track.size())};
    // Dropping 8 bytes removes the end mark and the last 4 bytes of the second preset. The 16 left
    // hold the first preset whole and the second up to its 0x59.
    file.insert(file.end(), track.begin(), track.end() - 8);
    return file;
}

} // namespace

// Opens a file that breaks off inside its second message, then checks that the dialog keeps the
// one whole message, marks its caption and asks before saving or transmitting. Each slot, and each
// data row, gets its own dialog from init() and opens the cut file through openCutFile(), which
// also answers the first warning.
class IncompleteFileTest : public QObject {
    Q_OBJECT
private:
    portlayer::simulated::SimulatedBackend* m_backend = nullptr;
    std::unique_ptr<Controller> m_dialog;
    QTemporaryDir m_folder;

    QString writeCutFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("cut.mid"));
        QFile file(path);
        const Bytes bytes = cutFile();
        // A short write counts as a failure too, because the tests depend on the exact place of
        // the cut. QVERIFY cannot be used here, since it returns without a value.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Opens the cut file and closes the warning that Open shows.
    void openCutFile()
    {
        // A failed check in here ends only this helper; the calling slot runs on, but the test is
        // recorded as failed.
        BoxSeen warning;
        auto watcher = closeNextBox(warning);
        m_dialog->openDumpFile(writeCutFile());
        QVERIFY(watcher->seen);
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(m_dialog->document().events().size(), std::size_t{1});
    }

private slots:
    void initTestCase()
    {
        m_backend = &portlayer::simulated::install();
        QVERIFY(m_folder.isValid());
    }
    void init()
    {
        portlayer::simulated::Setup setup;
        setup.inputs.push_back({"Simulated MIDI In 1"});
        setup.outputs.push_back({"Simulated MIDI Out 1"});
        m_backend->configure(setup);
        m_dialog = std::make_unique<Controller>();
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void cleanup() { m_dialog.reset(); }

    void captionSaysSoUntilCleared()
    {
        openCutFile();
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("cut.mid (incomplete)"));
        findControl<QPushButton>(m_dialog.get(), kClearButton)->click();
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("empty.mid"));
        QVERIFY(!m_dialog->document().cameFromIncompleteFile());
    }

    // Qt Test finds this table by its name and runs saveAsAsksFirst() once for each row, with
    // init() and cleanup() around each run.
    void saveAsAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no: nothing written") << false << QStringLiteral("cut.mid (incomplete)");
        QTest::newRow("yes: the copy keeps the mark") << true << QStringLiteral("copy.mid (incomplete)");
    }
    void saveAsAsksFirst()
    {
        QFETCH(bool, yes);
        QFETCH(QString, caption);
        openCutFile();
        const QString target = m_folder.filePath(QStringLiteral("copy.mid"));
        // The folder is shared by all rows, so a copy from an earlier run would spoil the check
        // that "no" writes nothing.
        QFile::remove(target);
        BoxSeen question;
        auto watcher = closeNextBox(question, yes ? QMessageBox::Yes : QMessageBox::No);
        m_dialog->saveDumpFile(target);
        QVERIFY(watcher->seen);
        QCOMPARE(question.icon, QMessageBox::Warning);
        QVERIFY2(question.text.contains(QStringLiteral("only 1 message could be read")), qPrintable(question.text));
        QVERIFY2(question.text.endsWith(QStringLiteral("Save it anyway?")), qPrintable(question.text));
        QCOMPARE(QFile::exists(target), yes);
        QCOMPARE(m_dialog->windowTitle(), caption);
    }

    void transmitAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no: nothing sent") << false;
        QTest::newRow("yes: the messages read are sent") << true;
    }
    void transmitAsksFirst()
    {
        QFETCH(bool, yes);
        openCutFile();
        BoxSeen question;
        BoxSeen ready;
        // The question, then (after a yes) the Korvel's "Ready?" box.
        auto watcher = std::make_unique<NextWindow>([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY(box);
            // The texts are copied before the click, because the click closes the box.
            question = {box->windowTitle(), box->text(), box->icon()};
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // Filled only once the question has been answered: two watchers at the same time would
        // both go for the first box.
        std::unique_ptr<NextWindow> readyWatcher;
        findControl<QPushButton>(m_dialog.get(), kTransmitButton)->click();
        QVERIFY(watcher->seen);
        QVERIFY2(question.text.contains(QStringLiteral("Transmit only this 1 message")), qPrintable(question.text));
        if (yes) {
            readyWatcher = closeNextBox(ready);
            QTRY_VERIFY_WITH_TIMEOUT(readyWatcher->seen, 10000);
            QCOMPARE(ready.caption, QStringLiteral("Ready?"));
        }
        // After a "no" the document is expected to be Loaded without a transmission; after a "yes"
        // this waits for the end of sending.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->document().state(), DocumentState::Loaded, 20000);
        std::size_t sysex = 0;
        for (const auto& message : m_backend->sentMessages(0))
            sysex += !message.empty() && message[0] == 0xF0;
        // After a "yes" exactly one message goes out: the whole preset, and nothing of the one
        // that was cut.
        QCOMPARE(sysex, yes ? std::size_t{1} : std::size_t{0});
    }
};

QTEST_MAIN(IncompleteFileTest)
#include "incomplete_file_test.moc"
