// Shows Loopwarden's windows on simulated ports for
// tests/screenshots.sh, and prints "ready" once the window to be
// shot is up:
//   loopwarden_screenshot_driver idle|noports|testing|verdict|failed|menu|about
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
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

namespace sim = portlayer::simulated;

namespace {

// Calls `ready` once `isUp` holds, checking every 100 ms.
void whenUp(QObject* context, std::function<bool()> isUp, std::function<void()> ready)
{
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, isUp, ready] {
        if (!isUp())
            return;
        timer->stop();
        ready();
    });
    timer->start(100);
}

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
        sim::Setup setup = sim::loopbackSetup(sim::instant);
        setup.cables.front().faults = {sim::Fault::dropByte(65541)};
        backend.configure(setup);
    } else {
        // At the wire rate the test runs long enough to be shot in the middle.
        const bool slow = std::strcmp(mode, "testing") == 0;
        backend.configure(sim::loopbackSetup(slow ? sim::wireBytesPerSecond : sim::instant));
    }

    Controller dialog;
    dialog.show();
    auto* startTest = dialog.findChild<QPushButton*>(QStringLiteral("1003"));

    if (std::strcmp(mode, "testing") == 0) {
        QTimer::singleShot(300, &dialog, [startTest] { startTest->click(); });
        // Well into the transmission: the bar about a third full.
        QTimer::singleShot(16000, &dialog, announce);
    } else if (std::strcmp(mode, "verdict") == 0 || std::strcmp(mode, "failed") == 0) {
        QTimer::singleShot(300, &dialog, [startTest] { startTest->click(); });
        whenUp(&dialog, [&dialog] { return dialog.findChild<QMessageBox*>() != nullptr; },
               [] { QTimer::singleShot(500, announce); });
    } else if (std::strcmp(mode, "menu") == 0) {
        // A right click on the picture opens the dialog's context menu.
        QTimer::singleShot(300, &dialog, [&dialog] {
            const QPoint at(120, 120);
            QCoreApplication::postEvent(&dialog,
                                        new QContextMenuEvent(QContextMenuEvent::Mouse, at, dialog.mapToGlobal(at)));
        });
        whenUp(&dialog, [] { return QApplication::activePopupWidget() != nullptr; },
               [] { QTimer::singleShot(500, announce); });
    } else if (std::strcmp(mode, "about") == 0) {
        auto* about = dialog.findChild<QAction*>(QStringLiteral("about"));
        QTimer::singleShot(300, &dialog, [about] { about->trigger(); });
        whenUp(&dialog, [&dialog] { return dialog.findChild<CAboutDlg*>() != nullptr; },
               [] { QTimer::singleShot(500, announce); });
    } else {
        QTimer::singleShot(800, &dialog, announce);
    }
    return app.exec();
}
