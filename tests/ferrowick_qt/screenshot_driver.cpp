// Shows Ferrowick's windows for the screenshot script: the main dialog empty
// ("empty"), with a loaded dump ("loaded"), waiting for data after Receive
// ("receiving"), with the about box ("about"), or the application icon at
// four sizes ("icon"), on the simulated MIDI ports.
// It runs until it is killed.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ferrowick/qt/CAboutDlg.h"
#include "ferrowick/qt/Controller.h"
#include "ferrowick/qt/Pictures.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "SampleDump.h"

// Tells the screenshot script, on standard output, that the windows are
// drawn; a receive needs a moment to show its first status.
void sayReadySoon(QObject* context)
{
    QTimer::singleShot(1500, context, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s empty|loaded|receiving|incomplete|about|icon\n", argv[0]);
        return 2;
    }
    const char* mode = argv[1];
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
    if (std::strcmp(mode, "loaded") == 0) {
        ferrowick::DumpDocument& doc = dialog.document();
        doc.m_events = korvelPresetDump(24);
        doc.reclassify();
        doc.m_trackName = "Factory presets";
        doc.m_instrument = "Korvel";
        doc.m_title = "korvel-presets.mid";
        doc.updateView(ferrowick::kStateLoaded);
    }
    if (std::strcmp(mode, "receiving") == 0)
        QTimer::singleShot(0, &dialog, &Controller::OnReceive);
    // Opening a dump file that was cut off after its first messages: the warning box.
    const std::string cutFile = "/tmp/ferrowick-screenshot-cut.mid";
    if (std::strcmp(mode, "incomplete") == 0) {
        ferrowick::DumpDocument& doc = dialog.document();
        doc.m_events = korvelPresetDump(24);
        doc.reclassify();
        doc.saveDumpFile(cutFile);
        std::filesystem::resize_file(cutFile, std::filesystem::file_size(cutFile) / 2);
        doc.clearDump();
        QTimer::singleShot(0, &dialog, [&dialog, cutFile] { dialog.document().openDumpFile(cutFile); });
    }
    CAboutDlg about(&dialog);
    if (std::strcmp(mode, "about") == 0) {
        about.move(dialog.x() + dialog.width() + 20, 20);
        about.show();
    }
    sayReadySoon(&app);
    return app.exec();
}
