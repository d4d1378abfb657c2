// corvane_icon_files FOLDER: writes the program's icon as the desktop's icon
// theme wants it, from the drawing the windows use: FOLDER/hicolor/<n>x<n>/
// apps/<name>.png at the usual sizes and FOLDER/hicolor/scalable/apps/<name>.svg.
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

#include "shared/icon/AppIcon.h"

namespace {

bool writeVector(const QString& path, int size) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(size, size));
    svg.setViewBox(QRect(0, 0, size, size));
    svg.setTitle(QStringLiteral("Corvane"));
    // 96 per inch: the size in millimetres is the same as `size` CSS pixels.
    svg.setResolution(96);
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    corvane::paintAppIcon(painter, size);
    return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
    // Only images are drawn: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane_icon_files FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
    const QString name = QString::fromLatin1(corvane::appIconName);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !corvane::appIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString folder = root + QStringLiteral("/scalable/apps");
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".svg");
    // The scalable icon is the drawing at 128 units, the size its margins were made for.
    if (!QDir().mkpath(folder) || !writeVector(file, 128)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
