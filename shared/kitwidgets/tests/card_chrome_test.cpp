/*
 * Checks a card's geometry, its painted edge and its default colours. The first test lays a card
 * out in a wider container and samples pixels of it on a transparent ground; the second compares
 * an unparented card with the palette helpers.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/kitwidgets/KitPalette.h"

using namespace corvane;

TEST(CardChromeTest, FullWidthAndContentPlusPadding) {
    kit_test::App app;
    QWidget container;
    auto* column = new QVBoxLayout(&container);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardChrome(&container, QColor(240, 240, 250), QColor(0, 0, 0));
    auto* content = new QWidget;
    content->setFixedSize(100, 40);  // narrower than the container
    card->contentLayout()->addWidget(content, 0, Qt::AlignLeft);
    column->addWidget(card);
    column->addStretch();
    container.resize(400, 300);
    container.show();
    column->activate();
    card->contentLayout()->activate();

    // The card takes the container's full 400 although its content is 100 wide; the height is 40 +
    // 2 * 13 = 66.
    EXPECT_EQ(card->geometry(), QRect(0, 0, 400, 66));
    EXPECT_EQ(content->geometry().topLeft(), QPoint(13, 13));

    const QImage image = kit_test::rendered(*card, Qt::transparent);
    // The transparent ground is what lets a cut corner show as alpha 0.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);             // the corner is cut
    EXPECT_EQ(image.pixelColor(200, 0).rgb(), qRgb(0, 0, 0));  // the hairline straddles the edge
    EXPECT_EQ(image.pixelColor(200, 1).rgb(), qRgb(240, 240, 250));
    // Halfway down the 66 pixel height, clear of the rounded corners.
    EXPECT_EQ(image.pixelColor(399, 33).rgb(), qRgb(0, 0, 0));
}

TEST(CardChromeTest, DefaultColoursFollowThePalette) {
    kit_test::App app;
    CardChrome card;
    EXPECT_EQ(card.fill(), kit::cardFill(card.palette()));
    EXPECT_EQ(card.stroke(), kit::hairline(card.palette()));
    EXPECT_NEAR(card.stroke().alphaF(), 0.08, 0.01);
    auto* label = new QLabel(QStringLiteral("Spend"));
    card.setContent(label);
    card.resize(300, card.sizeHint().height());
    // 26 is the 13 pixel padding above and below the label.
    EXPECT_EQ(card.sizeHint().height(), label->sizeHint().height() + 26);
}
