/*
 * Tests the selection field through its box, its menu and its signal. One test follows the choice
 * from no match through a set selection and repeated picks to an empty option list; the other
 * compares the field with and without its caption and measures how the box grows with a long
 * title.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVBoxLayout>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/SelectionField.h"

using namespace corvane;

namespace {
std::vector<CorvaneSelectionOption> plans() { return {{1, QStringLiteral("Pro")}, {2, QStringLiteral("Max")}}; }

// One flag per menu action in menu order, so a single comparison shows both that the right option
// is checked and that no other is.
std::vector<bool> checks(const CorvaneSelectionField& field) {
    std::vector<bool> out;
    for (QAction* a : field.menu()->actions()) out.push_back(a->isChecked());
    return out;
}
}  // namespace

TEST(SelectionFieldTest, ShowsTheChoiceOrThePlaceholderAndWritesEveryPick) {
    kit_test::App app;
    // 3 matches neither plan, so the placeholder stands in and no action is checked.
    CorvaneSelectionField field(QStringLiteral("Plan"), plans(), 3, true, QStringLiteral("Select"));
    EXPECT_EQ(field.selectedTitle(), QStringLiteral("Select"));
    EXPECT_EQ(field.box()->text(), QStringLiteral("Select"));
    EXPECT_EQ(checks(field), (std::vector<bool>{false, false}));

    field.setSelection(2);
    EXPECT_EQ(field.box()->text(), QStringLiteral("Max"));
    EXPECT_EQ(checks(field), (std::vector<bool>{false, true}));

    // Attached after setSelection, so the count covers the two picks alone.
    QSignalSpy picks(&field, &CorvaneSelectionField::selectionChanged);
    field.menu()->actions().at(0)->trigger();
    field.menu()->actions().at(0)->trigger();  // the chosen option again writes again
    ASSERT_EQ(picks.count(), 2);
    // The signal carries the option's value, 1 for "Pro", not its position 0 in the menu.
    EXPECT_EQ(picks.at(1).at(0), QVariant(1));
    EXPECT_EQ(field.selection(), QVariant(1));
    EXPECT_EQ(checks(field), (std::vector<bool>{true, false}));
    EXPECT_EQ(field.box()->accessibleName(), QStringLiteral("Plan"));
    EXPECT_EQ(field.box()->accessibleDescription(), QStringLiteral("Opens a list of choices"));

    // The chosen value 1 is no longer among the options, so the text falls back to the
    // placeholder.
    field.setOptions({});
    EXPECT_EQ(field.box()->text(), QStringLiteral("Select"));
    EXPECT_TRUE(field.menu()->actions().isEmpty());
}

TEST(SelectionFieldTest, CaptionAndTwoLineBox) {
    kit_test::App app;
    CorvaneSelectionField titled(QStringLiteral("Plan"), plans(), 1, true, QStringLiteral("Select"));
    ASSERT_NE(titled.caption(), nullptr);
    EXPECT_EQ(titled.caption()->text(), QStringLiteral("Plan"));
    EXPECT_EQ(titled.layout()->spacing(), 5);
    // The fourth argument decides the caption: without it there is no label at all, and the
    // spacing drops from 5 to 0 so that no gap is left above the box.
    CorvaneSelectionField bare(QStringLiteral("Plan"), plans(), 1, false, QStringLiteral("Select"));
    EXPECT_EQ(bare.caption(), nullptr);
    EXPECT_EQ(bare.layout()->spacing(), 0);

    // Measured from the box's own font, so the check holds for any font. With a line spacing of
    // 17, one line gives 39 and two give 56.
    const int line = QFontMetrics(bare.box()->font()).lineSpacing();
    EXPECT_EQ(bare.box()->heightForWidth(300), 22 + line);
    bare.setOptions({{1, QStringLiteral("A very long plan title that keeps going well past what one line of the box "
                                        "can hold, and then keeps going for another line or two after that")}});
    EXPECT_EQ(bare.box()->heightForWidth(300), 22 + 2 * line);  // wraps once, then elides
}
