// Build tool: writes the application icon as PNG files, one per size, for
// installation into the desktop's icon theme.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "loopwarden/qt/InterfacePicture.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int side : loopwarden::applicationIconSizes()) {
        const QString file = folder.filePath(QStringLiteral("loopwarden-%1.png").arg(side));
        if (!loopwarden::iconPicture(side).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
