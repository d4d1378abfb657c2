#include <gtest/gtest.h>

#include <QLabel>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/KitPalette.h"

using namespace corvane;

// A colour written into a style sheet through the helper is the colour the
// widget gets, alpha included, both as its text colour and as a fill.
TEST(KitPaletteTest, StyleSheetColoursKeepTheirAlpha) {
    kit_test::App app;
    const QPalette palette = QApplication::palette();
    const QColor cases[] = {kit::color(KitColor::secondary, palette), kit::color(KitColor::quaternary, palette),
                            kit::color(KitColor::accent, palette), QColor(10, 20, 30, 0), QColor(200, 100, 50, 1)};
    for (const QColor& c : cases) {
        SCOPED_TRACE(c.name(QColor::HexArgb).toStdString());
        QLabel text;
        text.setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(c)));
        text.ensurePolished();
        EXPECT_EQ(text.palette().color(text.foregroundRole()).rgba(), c.rgba());

        QLabel fill;
        fill.resize(20, 20);
        fill.setStyleSheet(QStringLiteral("background: %1").arg(kit::styleSheetColor(c)));
        const QImage image = kit_test::rendered(fill);
        EXPECT_LE(kit_test::distance(image.pixelColor(10, 10), kit_test::overWhite(c)), 3);
    }
}
