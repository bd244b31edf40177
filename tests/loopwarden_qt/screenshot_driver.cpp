// Shows Loopwarden's windows on simulated ports for
// tests/screenshots.sh, and prints "ready" once the window to be
// shot is up:
//   loopwarden_screenshot_driver idle|noports|testing|verdict|failed|menu|about|about2x|icon|simulated
// ("about2x" when the script scales the screen; "icon": the application icon
// at its sizes, the small ones also four times enlarged; "simulated": the
// caption that the program shows with --backend simulated, for a window
// manager to show).
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "loopwarden/qt/CAboutDlg.h"
#include "loopwarden/qt/Controller.h"
#include "loopwarden/qt/InterfacePicture.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "tests/qt/WhenUp.h"
#include "qt/BackendOption.h"

namespace sim = portlayer::simulated;

namespace {

void announce()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setWindowIcon(loopwarden::applicationIcon());
    const char* mode = argc > 1 ? argv[1] : "idle";

    auto& backend = sim::install();
    if (std::strcmp(mode, "noports") == 0) {
        sim::Setup setup;
        setup.outputs = {{"USB MIDI Interface Out"}};
        backend.configure(setup);
    } else if (std::strcmp(mode, "failed") == 0) {
        // An interface that loses one byte in the middle of the message.
        sim::Setup setup = sim::loopbackSetup(sim::kInstant);
        setup.cables.front().faults = {sim::Fault::dropByte(65541)};
        backend.configure(setup);
    } else {
        // At the wire rate the test runs long enough to be shot in the middle.
        const bool slow = std::strcmp(mode, "testing") == 0;
        backend.configure(sim::loopbackSetup(slow ? sim::kWireBytesPerSecond : sim::kInstant));
    }

    if (std::strcmp(mode, "icon") == 0) {
        QWidget sheet;
        auto* row = new QHBoxLayout(&sheet);
        for (int side : loopwarden::applicationIconSizes()) {
            if (side > 64)
                break;
            auto* picture = new QLabel(&sheet);
            picture->setPixmap(QPixmap::fromImage(loopwarden::iconPicture(side)));
            row->addWidget(picture);
        }
        for (int side : {16, 24, 32}) {
            auto* enlarged = new QLabel(&sheet);
            enlarged->setPixmap(QPixmap::fromImage(loopwarden::iconPicture(side).scaled(side * 4, side * 4)));
            row->addWidget(enlarged);
        }
        sheet.move(20, 20);
        sheet.show();
        QTimer::singleShot(800, &sheet, announce);
        return app.exec();
    }

    Controller dialog;
    if (std::strcmp(mode, "simulated") == 0)
        dialog.setWindowTitle(dialog.windowTitle() + QString::fromLatin1(kSimulatedCaptionSuffix));
    dialog.show();
    auto* startTest = dialog.findChild<QPushButton*>(QStringLiteral("1003"));

    if (std::strcmp(mode, "testing") == 0) {
        QTimer::singleShot(300, &dialog, [startTest] { startTest->click(); });
        // Well into the transmission: the bar about a third full.
        QTimer::singleShot(16000, &dialog, announce);
    } else if (std::strcmp(mode, "verdict") == 0 || std::strcmp(mode, "failed") == 0) {
        QTimer::singleShot(300, &dialog, [startTest] { startTest->click(); });
        whenUp(
            &dialog, [&dialog] { return dialog.findChild<QMessageBox*>() != nullptr; },
            [] { QTimer::singleShot(500, announce); });
    } else if (std::strcmp(mode, "menu") == 0) {
        // A right click on the picture opens the dialog's context menu.
        QTimer::singleShot(300, &dialog, [&dialog] {
            const QPoint at(120, 120);
            QCoreApplication::postEvent(&dialog,
                                        new QContextMenuEvent(QContextMenuEvent::Mouse, at, dialog.mapToGlobal(at)));
        });
        whenUp(
            &dialog, [] { return QApplication::activePopupWidget() != nullptr; },
            [] { QTimer::singleShot(500, announce); });
    } else if (std::strcmp(mode, "about") == 0 || std::strcmp(mode, "about2x") == 0) {
        auto* about = dialog.findChild<QAction*>(QStringLiteral("about"));
        QTimer::singleShot(300, &dialog, [about] { about->trigger(); });
        whenUp(
            &dialog, [&dialog] { return dialog.findChild<CAboutDlg*>() != nullptr; },
            [] { QTimer::singleShot(500, announce); });
    } else {
        QTimer::singleShot(800, &dialog, announce);
    }
    return app.exec();
}
