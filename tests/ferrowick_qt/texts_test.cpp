// The texts of Ferrowick's dialog are UTF-8 in the file: what the user types
// is saved and reopened as itself, a name that the companion stored shows as
// it was typed there, and a name that is not UTF-8 shows as Latin-1 and
// keeps its bytes when the file is saved again.

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>

#include "Controls.h"
#include "NextBox.h"
#include "SampleDump.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/qt/Controller.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "tests/ferrowick/RecordingDumpView.h"

using namespace ferrowick;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Types `text` into the field as a keyboard or an input method delivers it.
void type(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, text, Qt::NoModifier);
}

} // namespace

class TextsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Controller> m_dialog;
    QTemporaryDir m_folder;

    QLineEdit* field(int id) { return findControl<QLineEdit>(m_dialog.get(), id); }
    void newDialog()
    {
        m_dialog = std::make_unique<Controller>();
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    // Saves a dump with these stored texts the way ferrowick-cli receive
    // does (its --track-name and --instrument as given), without a window.
    QString savedWithoutWindow(const std::string& trackName, const std::string& instrument)
    {
        testing::RecordingDumpView view;
        DumpDocument document(view);
        document.replaceEvents(korvelPresetDump(2));
        document.setTrackName(trackName);
        document.setInstrument(instrument);
        const QString path = m_folder.filePath(QStringLiteral("stored.mid"));
        if (!document.saveDumpFile(QFile::encodeName(path).toStdString()))
            qFatal("cannot save %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        portlayer::simulated::install();
        QVERIFY(m_folder.isValid());
    }
    void init() { newDialog(); }
    void cleanup() { m_dialog.reset(); }

    void typedTextsAreSavedAsUtf8AndReopenedAsThemselves_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Greek, French, Japanese") << QStringLiteral("Ωmega Café 日本");
        QTest::newRow("beyond the first plane") << QStringLiteral("Bass 🎹 𝄞");
        QTest::newRow("Latin-1 letters") << QStringLiteral("Körvel Ünïcödé ß");
        QTest::newRow("plain") << QStringLiteral("Factory presets");
    }
    void typedTextsAreSavedAsUtf8AndReopenedAsThemselves()
    {
        QFETCH(QString, text);
        DumpDocument& document = m_dialog->document();
        document.replaceEvents(korvelPresetDump(2));
        document.setTitle("dump.mid");
        document.updateView(DocumentState::Loaded);
        type(field(kTrackNameField), text);
        type(field(kInstrumentField), text + QStringLiteral(" 2"));
        const QString path = m_folder.filePath(QStringLiteral("typed.mid"));
        m_dialog->saveDumpFile(path);
        const QByteArray saved = contentOf(path);
        QVERIFY2(saved.contains(text.toUtf8()), saved.toHex(' ').constData());

        newDialog();
        m_dialog->openDumpFile(path);
        QCOMPARE(field(kTrackNameField)->text(), text);
        QCOMPARE(field(kInstrumentField)->text(), text + QStringLiteral(" 2"));
    }

    void namesStoredWithoutWindowShowAsTheyWereStored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << QByteArray("\xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac")
                               << QStringLiteral("Ωmega Café 日本");
        QTest::newRow("Latin-1") << QByteArray("Caf\xe9 K\xf6rvel") << QStringLiteral("Café Körvel");
        QTest::newRow("UTF-8 cut in a character") << QByteArray("Caf\xc3") << QStringLiteral("CafÃ");
    }
    void namesStoredWithoutWindowShowAsTheyWereStored()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        const QString path = savedWithoutWindow(stored.toStdString(), "Korvel");
        m_dialog->openDumpFile(path);
        QCOMPARE(field(kTrackNameField)->text(), shown);

        // Saved again without an edit, the name keeps its bytes.
        const QString copy = m_folder.filePath(QStringLiteral("copy.mid"));
        m_dialog->saveDumpFile(copy);
        const QByteArray saved = contentOf(copy);
        QVERIFY2(saved.contains(stored), saved.toHex(' ').constData());
        QCOMPARE(saved, contentOf(path));
    }
};

QTEST_MAIN(TextsTest)
#include "texts_test.moc"
