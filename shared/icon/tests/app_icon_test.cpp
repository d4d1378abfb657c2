// The theme icons the build writes are the windows' drawing: every PNG size
// pixel for pixel, and the scalable SVG as a renderer draws it, within
// antialiasing; the window icon offers the sizes trays and menus ask for.
#include "shared/icon/AppIcon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include "testing/build_paths.h"

namespace corvane::app_icon_test {
namespace {

QGuiApplication& iconTestApp() {
    static int argc = 1;
    static char name[] = "app_icon_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

QString themeFolder() { return QString::fromLocal8Bit(testing::buildPath("icons")) + QStringLiteral("/hicolor"); }

// The largest difference of one channel, and how many pixels differ by more than `slack`.
struct ImageDifference {
    int largest = 0;
    int pixelsOver = 0;
};
ImageDifference compare(const QImage& a, const QImage& b, int slack) {
    ImageDifference out;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            out.largest = std::max(out.largest, d);
            if (d > slack) ++out.pixelsOver;
        }
    return out;
}

TEST(AppIconFiles, EveryPngIsTheWindowsDrawingAtItsSize) {
    iconTestApp();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const QString file = QStringLiteral("%1/%2x%2/apps/dev.fennory.corvane.png").arg(themeFolder()).arg(size);
        QImage written(file);
        ASSERT_FALSE(written.isNull()) << file.toStdString();
        ASSERT_EQ(written.size(), QSize(size, size));
        EXPECT_TRUE(written.hasAlphaChannel());
        EXPECT_EQ(compare(written, appIconImage(size), 0).largest, 0);
    }
}

TEST(AppIconFiles, TheScalableIconDrawsLikeTheWindowsIcon) {
    iconTestApp();
    const QString file = themeFolder() + QStringLiteral("/scalable/apps/dev.fennory.corvane.svg");
    QSvgRenderer svg(file);
    ASSERT_TRUE(svg.isValid()) << file.toStdString();
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 128, 128));
    QImage drawn(128, 128, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        svg.render(&painter);
    }
    // Edges may round apart by a step of antialiasing; the shapes, colours
    // and the open quarter of the gauge must be the same.
    const ImageDifference difference = compare(drawn, appIconImage(128), 48);
    EXPECT_LE(difference.pixelsOver, 16) << "largest channel difference " << difference.largest;
    // A drawing that is not the icon differs in thousands of pixels.
    QImage blank(128, 128, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_GT(compare(drawn, blank, 48).pixelsOver, 2000);
}

TEST(AppIconFiles, TheWindowIconHasTheSizesTraysAndMenusAskFor) {
    iconTestApp();
    const QList<QSize> sizes = appIcon().availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

}  // namespace
}  // namespace corvane::app_icon_test
