// QR codes of pairing links decode back to the link with zbarimg.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "platform/qt/kit/qr_code.h"

using corvane::platform::CorvaneQRCodeGenerator;

namespace {
const QUrl kPairingLink(QStringLiteral(
    "halvorin://pair?host=192.168.1.20&port=7642&fp=3f9a0c7d5e2b4a1f8c6d0e9b7a5f3c1d2e4b6a8c0d9f7e5b3a1c2d4e6f8a0b9c"
    "&secret=q8Zr2vLx%2BMkP0aY7sW3nT5uE1cJ9hG4dF6bN8mK2xQ%3D&v=1&account=acct-7f3e"));
}  // namespace

TEST(QRCodeTest, ScaledCodeDecodesBackToTheLink) {
    const int modules = CorvaneQRCodeGenerator::moduleCount(kPairingLink);
    ASSERT_GT(modules, 21 + 8);
    auto image = CorvaneQRCodeGenerator::image(kPairingLink, 8);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), modules * 8);
    EXPECT_EQ(image->height(), modules * 8);
    // Nearest-neighbour: only black and white; quiet zone white; the finder
    // pattern's corner starts four modules in.
    for (int y = 0; y < image->height(); y += 3)
        for (int x = 0; x < image->width(); x += 3) {
            const QRgb p = image->pixel(x, y);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }
    EXPECT_EQ(image->pixel(31, 31), qRgb(255, 255, 255));
    EXPECT_EQ(image->pixel(32, 32), qRgb(0, 0, 0));

    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ASSERT_FALSE(zbarimg.isEmpty()) << "zbarimg (zbar-tools) is needed; scripts/bootstrap installs it";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pairing.png"));
    ASSERT_TRUE(image->save(file));
    QProcess zbar;
    zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    ASSERT_TRUE(zbar.waitForFinished(60'000));
    EXPECT_EQ(zbar.exitCode(), 0) << zbar.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), kPairingLink.toString(QUrl::FullyEncoded));
}

TEST(QRCodeTest, ScaleDecidesTheExtent) {
    const int modules = CorvaneQRCodeGenerator::moduleCount(kPairingLink);
    for (double bad : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(CorvaneQRCodeGenerator::image(kPairingLink, bad)) << bad;
    auto fractional = CorvaneQRCodeGenerator::image(kPairingLink, 2.5);
    ASSERT_TRUE(fractional);
    EXPECT_EQ(fractional->width(), int(std::ceil(modules * 2.5)));
    auto one = CorvaneQRCodeGenerator::image(kPairingLink, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->width(), modules);
    EXPECT_FALSE(CorvaneQRCodeGenerator::image(kPairingLink, 1e6));
}
