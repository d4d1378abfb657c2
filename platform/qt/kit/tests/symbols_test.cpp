#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

#include "kit_test_app.h"
#include "platform/qt/kit/symbols.h"

namespace Symbols = corvane::platform::Symbols;

TEST(SymbolsTest, KitSymbolsHaveGlyphsThatDrawInOneColour) {
    kit_test::GuiApp app;
    // The banner, the selection field and the menu check mark draw these.
    const char* kitSymbols[] = {"arrow.up.circle",        "person.badge.key", "exclamationmark.triangle",
                                "clock.arrow.circlepath", "antenna.radiowaves.left.and.right.slash",
                                "chevron.up.chevron.down", "checkmark"};
    const QColor tint(200, 40, 10);
    for (const char* name : kitSymbols) {
        const QString symbol = QString::fromLatin1(name);
        ASSERT_TRUE(Symbols::hasBundledGlyph(symbol)) << name;
        EXPECT_FALSE(Symbols::icon(symbol).isNull()) << name;
        const QImage image = Symbols::tintedIcon(symbol, tint).pixmap(QSize(32, 32)).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 200) continue;
                ++inked;
                // Premultiplied alpha leaves a rounding step at most.
                const int off = std::abs(pixel.red() - tint.red()) + std::abs(pixel.green() - tint.green()) +
                                std::abs(pixel.blue() - tint.blue());
                EXPECT_LE(off, 6) << name << " at " << x << "," << y;
            }
        EXPECT_GT(inked, 10) << name;
    }
    EXPECT_EQ(Symbols::themeName(QStringLiteral("checkmark")), QStringLiteral("object-select"));
    EXPECT_TRUE(Symbols::themeName(QStringLiteral("chevron.up.chevron.down")).isEmpty());
    EXPECT_TRUE(Symbols::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_FALSE(Symbols::hasBundledGlyph(QStringLiteral("../symbols/checkmark")));
    EXPECT_GE(Symbols::bundledSymbols().size(), 7);
}

TEST(SymbolsTest, ATintedIconAskedForAgainIsTheSameDrawing) {
    kit_test::GuiApp app;
    const QString symbol = QStringLiteral("checkmark");
    const QIcon red = Symbols::tintedIcon(symbol, QColor(200, 40, 10));
    EXPECT_EQ(Symbols::tintedIcon(symbol, QColor(200, 40, 10)).cacheKey(), red.cacheKey());
    const QIcon blue = Symbols::tintedIcon(symbol, QColor(10, 40, 200));
    const QIcon large = Symbols::tintedIcon(symbol, QColor(200, 40, 10), QSize(32, 32));
    EXPECT_NE(blue.cacheKey(), red.cacheKey());
    EXPECT_NE(large.cacheKey(), red.cacheKey());
    // Each keeps its own colour.
    auto inkOf = [](const QIcon& icon) {
        const QImage image = icon.pixmap(QSize(16, 16)).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255) return image.pixelColor(x, y).rgb();
        return QRgb(0);
    };
    EXPECT_EQ(inkOf(red), qRgb(200, 40, 10));
    EXPECT_EQ(inkOf(blue), qRgb(10, 40, 200));
}
