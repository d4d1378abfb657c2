/*
 * Drives a single money label through three states and reads its texts, font, palette and
 * accessibility strings back after each. The steps build on one another: the label first shows a
 * metered spend, is then redacted, gets a new entry while still redacted, and is uncovered last.
 */
#include <gtest/gtest.h>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/MoneyLabel.h"

using namespace corvane;

TEST(MoneyLabelTest, LinesColoursAndRedaction) {
    kit_test::App app;
    // The amount is given in hundredths: 1250 with USD reads "$12.50" below, and 2000 reads "$20".
    const CorvaneMoneyEntry spend{CorvaneMoneySemantic::spendMonthToDate,
                                  {1250, "USD", CorvaneMoneyPeriod::calendarMonth}, "openai", std::nullopt};
    CorvaneMoneyLabel label(spend);
    // Pinned so that the expected texts do not depend on the machine's locale.
    label.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    for (QLabel* line : {label.titleLabel(), label.amountLabel(), label.captionLabel()})
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(label.titleLabel()->text(), QStringLiteral("Spend this month"));
    EXPECT_EQ(label.amountLabel()->text(), QStringLiteral("$12.50"));
    EXPECT_EQ(label.captionLabel()->text(), QStringLiteral("Metered — accrued so far this period"));
    EXPECT_TRUE(label.amountLabel()->font().bold());
    EXPECT_EQ(label.amountLabel()->palette().color(QPalette::WindowText),
              kit::color(KitColor::accent, label.palette()));
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Spend this month"));
    EXPECT_EQ(label.accessibleDescription(), QStringLiteral("metered spend, $12.50"));

    label.setRedacted(true);
    EXPECT_EQ(label.amountLabel()->text(), QStringLiteral("••••"));
    EXPECT_EQ(label.accessibleDescription(), QStringLiteral("metered spend, ••••"));

    // Swapped while redacted, so uncovering must show the new amount and not the $12.50 from
    // before.
    label.setEntry({CorvaneMoneySemantic::subscriptionPrice, {2000, "USD", CorvaneMoneyPeriod::calendarMonth}, "claude",
                    std::nullopt});
    label.setRedacted(false);
    EXPECT_EQ(label.amountLabel()->text(), QStringLiteral("$20"));
    EXPECT_FALSE(label.amountLabel()->font().bold());
    // Back to the plain text colour: a change of entry also has to undo the bold and accent the
    // spend had.
    EXPECT_EQ(label.amountLabel()->palette().color(QPalette::WindowText), label.palette().color(QPalette::WindowText));
}
