// Shows Ferrowick's windows for the screenshot script: the main dialog empty
// ("empty"), with a loaded dump ("loaded"), waiting for data after Receive
// ("receiving"), warning of a cut file ("incomplete") and asking before it is
// saved ("incompletesave"), with the about box ("about", "about2x" when the script
// scales the screen), the application icon at four sizes ("icon"), the
// bytes of a message ("bytes"), a list of 12,345 messages scrolled to its
// end ("longlist"), on the simulated MIDI ports; or, on the simulated
// Korvel, after Receive, Save As, Open and Transmit ("simulated"); during a
// transmission, with Stop and the time left ("transmitting"); asking before
// an unsaved dump goes ("unsaved"); Save As's file dialog ("saveas");
// grown beyond its template size ("larger").
// It runs until it is killed.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "ferrowick/SimulatedKorvel.h"
#include "ferrowick/qt/ByteView.h"
#include "ferrowick/qt/CAboutDlg.h"
#include "ferrowick/qt/Controller.h"
#include "ferrowick/qt/Pictures.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "tests/qt/WhenUp.h"
#include "SampleDump.h"

// Tells the screenshot script, on standard output, that the windows are
// drawn; a receive needs a moment to show its first status.
void sayReadySoon(QObject* context, int milliseconds = 1500)
{
    QTimer::singleShot(milliseconds, context, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
}

void load(Controller& dialog, const EventList& events, const char* title)
{
    ferrowick::DumpDocument& doc = dialog.document();
    doc.replaceEvents(EventList(events));
    doc.setTrackName("Factory presets, Café Ωmega"); // UTF-8, as the fields store it
    doc.setInstrument("Korvel");
    doc.setTitle(title);
    doc.updateView(ferrowick::DocumentState::Loaded);
}

// Receive from the simulated Korvel, Save As, Open and Transmit (answering
// the "Ready?" box), then say ready.
void runSimulatedRound(Controller& dialog, const QString& file)
{
    auto* receive = dialog.findChild<QPushButton*>(QString::number(ferrowick::kReceiveButton));
    auto* transmit = dialog.findChild<QPushButton*>(QString::number(ferrowick::kTransmitButton));
    QTimer::singleShot(300, receive, &QPushButton::click);
    whenUp(
        &dialog, [&dialog] { return dialog.document().state() == ferrowick::DocumentState::Loaded; },
        [&dialog, transmit, file] {
            dialog.saveDumpFile(file);
            dialog.OnClear();
            dialog.openDumpFile(file);
            auto* answer = new QTimer(&dialog);
            QObject::connect(answer, &QTimer::timeout, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->defaultButton()->click();
            });
            answer->start(50);
            transmit->click();
            whenUp(
                &dialog, [&dialog] { return dialog.document().state() == ferrowick::DocumentState::Loaded; },
                [&dialog] { sayReadySoon(&dialog, 500); });
        });
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(
            stderr,
            "usage: %s empty|loaded|larger|receiving|transmitting|unsaved|saveas|incomplete|incompletesave|about|"
            "about2x|icon|bytes|longlist|simulated\n",
            argv[0]);
        return 2;
    }
    const char* mode = argv[1];
    const bool simulatedRound = std::strcmp(mode, "simulated") == 0;
    if (simulatedRound)
        ferrowick::installSimulatedKorvel();
    else
        portlayer::simulated::installLoopback();
    QApplication app(argc, argv);

    if (std::strcmp(mode, "icon") == 0) {
        QWidget sheet;
        auto* row = new QHBoxLayout(&sheet);
        for (int size : {16, 32, 64, 128}) {
            auto* picture = new QLabel(&sheet);
            picture->setPixmap(ferrowickIcon().pixmap(size, size));
            row->addWidget(picture);
        }
        sheet.move(20, 20);
        sheet.show();
        sayReadySoon(&app);
        return app.exec();
    }

    Controller dialog;
    dialog.move(20, 20);
    dialog.show();
    if (std::strcmp(mode, "larger") == 0) {
        load(dialog, korvelPresetDump(48), "korvel-presets.mid");
        dialog.resize(dialog.size() + QSize(300, 160));
    }
    if (std::strcmp(mode, "loaded") == 0 || std::strcmp(mode, "bytes") == 0)
        load(dialog, korvelPresetDump(24), "korvel-presets.mid");
    if (std::strcmp(mode, "longlist") == 0) {
        load(dialog, korvelPresetDump(12345, 20), "many.mid");
        auto* list = dialog.findChild<QTreeView*>(QString::number(ferrowick::kEventsList));
        list->scrollToBottom();
        list->setCurrentIndex(list->model()->index(12344, 0));
    }
    if (std::strcmp(mode, "receiving") == 0)
        QTimer::singleShot(0, &dialog, &Controller::OnReceive);
    if (std::strcmp(mode, "transmitting") == 0) {
        EventList dump = korvelPresetDump(24, 3000);
        for (midi::event& message : dump)
            message.m_offset = 1;
        load(dialog, dump, "korvel-presets.mid");
        auto* answer = new QTimer(&dialog);
        QObject::connect(answer, &QTimer::timeout, [answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->defaultButton()->click();
                answer->stop();
            }
        });
        answer->start(50);
        QTimer::singleShot(0, &dialog, &Controller::OnTransmit);
        sayReadySoon(&dialog, 4000);
        return app.exec();
    }
    if (std::strcmp(mode, "unsaved") == 0 || std::strcmp(mode, "saveas") == 0) {
        load(dialog, korvelPresetDump(24), "untitled.mid");
        dialog.document().editTrackName("Factory presets");
        sayReadySoon(&dialog, 1500);
        if (std::strcmp(mode, "unsaved") == 0)
            QTimer::singleShot(0, &dialog, &Controller::OnCancel);
        else
            QTimer::singleShot(0, &dialog, &Controller::OnSaveAs);
        return app.exec();
    }
    // Opening a dump file that was cut off after its first messages: the warning box.
    const std::string cutFile = "/tmp/ferrowick-screenshot-cut.mid";
    if (std::strcmp(mode, "incomplete") == 0) {
        ferrowick::DumpDocument& doc = dialog.document();
        doc.replaceEvents(korvelPresetDump(24));
        doc.saveDumpFile(cutFile);
        std::filesystem::resize_file(cutFile, std::filesystem::file_size(cutFile) / 2);
        doc.clearDump();
        QTimer::singleShot(0, &dialog, [&dialog, cutFile] { dialog.document().openDumpFile(cutFile); });
    }
    // The same file after Open, and the question that Save As asks then.
    if (std::strcmp(mode, "incompletesave") == 0) {
        ferrowick::DumpDocument& doc = dialog.document();
        doc.replaceEvents(korvelPresetDump(24));
        doc.saveDumpFile(cutFile);
        std::filesystem::resize_file(cutFile, std::filesystem::file_size(cutFile) / 2);
        doc.clearDump();
        QTimer::singleShot(0, &dialog, [&dialog, cutFile] { dialog.document().openDumpFile(cutFile); });
        whenUp(
            &dialog, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
            [&dialog] {
                QApplication::activeModalWidget()->close(); // the warning of Open
                QTimer::singleShot(0, &dialog, [&dialog] { dialog.saveDumpFile(QStringLiteral("/tmp/copy.mid")); });
                sayReadySoon(&dialog);
            });
        return app.exec();
    }
    CAboutDlg about(&dialog);
    if (std::strcmp(mode, "about") == 0) {
        about.move(dialog.x() + dialog.width() + 20, 20);
        about.show();
    }
    if (std::strcmp(mode, "about2x") == 0) {
        // The scaled dialog fills the screen: the box goes over it.
        about.move(dialog.x() + (dialog.width() - about.width()) / 2, 120);
        about.show();
    }
    if (std::strcmp(mode, "bytes") == 0) {
        // A double click on row 1 of the list.
        auto* list = dialog.findChild<QTreeView*>(QString::number(ferrowick::kEventsList));
        QTimer::singleShot(300, list, [list] {
            list->setCurrentIndex(list->model()->index(1, 0));
            emit list->activated(list->currentIndex());
        });
        whenUp(
            &dialog, [] { return qobject_cast<ByteView*>(QApplication::activeModalWidget()) != nullptr; },
            [&dialog] {
                auto* view = qobject_cast<ByteView*>(QApplication::activeModalWidget());
                // Over the right of the dialog, leaving the list's selected row in sight.
                view->move(dialog.x() + dialog.width() - view->width() / 3, 40);
                view->text()->selectAll(); // as a user selects the text to copy it
                sayReadySoon(&dialog, 500);
            });
        return app.exec();
    }
    const QTemporaryDir folder;
    if (simulatedRound) {
        runSimulatedRound(dialog, folder.filePath(QStringLiteral("korvel-presets.mid")));
        return app.exec();
    }
    sayReadySoon(&app);
    return app.exec();
}
