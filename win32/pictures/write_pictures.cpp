// write-windows-pictures FOLDER: the icons of both programs as PNG files, one
// per size (for an .ico), and the dialogs' pictures as 24-bit bitmaps on the
// dialog's face colour, as a static control shows them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

#include "ferrowick/qt/Pictures.h"
#include "loopwarden/qt/InterfacePicture.h"

namespace {

// COLOR_BTNFACE of Windows 10 and of Wine.
const QColor kDialogFace(240, 240, 240);
const int kIconSizes[] = {16, 24, 32, 48, 64, 256};

bool save(const QImage& image, const QDir& folder, const QString& name)
{
    const QString file = folder.filePath(name);
    if (image.save(file))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

// The picture on the face colour, without alpha: three bytes a pixel.
QImage onDialogFace(const QImage& picture)
{
    QImage flat(picture.size(), QImage::Format_RGB888);
    flat.fill(kDialogFace);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    const QIcon ferrowickIcon = ::ferrowickIcon();
    for (int side : kIconSizes) {
        ok &= save(ferrowickIcon.pixmap(side, side).toImage(), folder, QStringLiteral("ferrowick-%1.png").arg(side));
        ok &= save(loopwarden::iconPicture(side), folder, QStringLiteral("loopwarden-%1.png").arg(side));
    }
    ok &= save(onDialogFace(midiPlugPicture(64).toImage()), folder, QStringLiteral("ferrowick-plug.bmp"));
    ok &= save(onDialogFace(loopwarden::interfacePicture(256)), folder, QStringLiteral("loopwarden-panel.bmp"));
    ok &= save(onDialogFace(loopwarden::interfacePicture(64)), folder, QStringLiteral("loopwarden-panel-small.bmp"));
    return ok ? 0 : 1;
}
