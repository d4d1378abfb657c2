/*
 * Checks a rounded panel in two ways: how it paints its fill, border and cut corners around a
 * child, and how a shown panel takes over the fill of a newly built one through in_place::show.
 * Both tests get their panels from one helper, so the panels differ in fill and parent alone.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/RoundedPanel.h"

using namespace corvane;

namespace {

RoundedPanel* panelWithLabel(QColor fill, QWidget* parent = nullptr) {
    auto* panel = new RoundedPanel(fill, QColor(0, 0, 0), 12, parent);
    panel->setObjectName(QStringLiteral("card"));
    auto* column = new QVBoxLayout(panel);
    // Without margins, the label's offset of one pixel can come only from the panel's border.
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Claude"), panel));
    return panel;
}

}  // namespace

TEST(RoundedPanelTest, PaintsFillAndBorderWithItsContentInsideAndUnstyled) {
    kit_test::App app;
    QWidget container;
    auto* column = new QVBoxLayout(&container);
    column->setContentsMargins(0, 0, 0, 0);
    RoundedPanel* panel = panelWithLabel(QColor(240, 240, 250), &container);
    column->addWidget(panel);
    container.resize(400, 80);
    container.show();
    // Lays the column out at once, so the geometry read next is current.
    column->activate();

    auto* label = panel->findChild<QLabel*>();
    EXPECT_EQ(label->geometry().topLeft(), QPoint(1, 1));  // inside the 1-px border
    // Nothing inside is put under a style sheet (which keeps rules for every widget it styles).
    EXPECT_EQ(label->style(), QApplication::style());
    EXPECT_EQ(panel->style(), QApplication::style());

    // A transparent background makes the cut corner readable as alpha 0.
    const QImage image = kit_test::rendered(*panel, Qt::transparent);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // the corner is cut
    // Top edge, then right edge (the last column of 400), then a point inside, right of the short
    // label's text.
    EXPECT_EQ(image.pixelColor(200, 0).rgb(), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixelColor(399, 40).rgb(), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixelColor(300, 40).rgb(), qRgb(240, 240, 250));
}

TEST(RoundedPanelTest, AKeptPanelShowsTheDraftsFill) {
    kit_test::App app;
    QWidget container;
    auto* column = new QVBoxLayout(&container);
    // A QPointer turns null when its widget is deleted, so the comparison below never relies on a
    // stale slot.
    QPointer<QWidget> slot;
    in_place::show(slot, column, 0, panelWithLabel(QColor(240, 240, 250)));
    container.resize(400, 80);
    container.show();
    QWidget* first = slot;
    in_place::show(slot, column, 0, panelWithLabel(QColor(20, 120, 60)));
    // Has to be an ASSERT: if the slot held another widget, `first` might already be deleted when
    // the next lines use it.
    ASSERT_EQ(slot.data(), first);  // kept, with its label
    EXPECT_EQ(static_cast<RoundedPanel*>(first)->fill(), QColor(20, 120, 60));
    const QImage image = kit_test::rendered(*first);
    EXPECT_EQ(image.pixelColor(300, image.height() / 2).rgb(), qRgb(20, 120, 60));
}
