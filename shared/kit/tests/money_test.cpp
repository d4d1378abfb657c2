/*
 * Checks the path of a sum of money from a major value to the text on screen. Amounts are stored
 * as whole minor units with a currency and a period, and a semantic says whether the sum is a
 * price, a spend or a balance. That semantic then selects the style, title and caption, and the
 * label model combines them with the formatted amount and the redaction setting. Texts are
 * compared under explicit locales, so the machine's own locale does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/kit/Money.h"

using namespace corvane;
using Semantic = CorvaneMoneySemantic;
using P = CorvaneMoneyPeriod;

namespace {
// Both locales name their country, since the grouping, the decimal sign and the form of the
// currency depend on it.
const QLocale kMoneyEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kMoneyPolish(QLocale::Polish, QLocale::Poland);
constexpr double kInf = std::numeric_limits<double>::infinity();

// Locales group with no-break spaces; compare with plain ones.
QString plain(QString text) {
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return text;
}
}  // namespace

TEST(MoneyTest, AmountsFromMajorValues) {
    struct Case {
        std::optional<double> major;
        std::optional<std::int64_t> minor;
    };
    const Case cases[] = {
        {19.99, 1999}, {-0.004, 0}, {0.005, 1}, {-0.005, -1}, {-2.5, -250},
        {std::nullopt, std::nullopt}, {std::nan(""), std::nullopt}, {kInf, std::nullopt}, {1e17, std::nullopt},
    };
    for (const auto& c : cases) {
        auto amount = CorvaneMoneyAmount::fromMajor(c.major, "usd ", P::calendarMonth);
        // Stops the test on a mismatch, since the lines below read the expected minor value. The
        // -1 only stands in for a missing major value in the failure message.
        ASSERT_EQ(amount.has_value(), c.minor.has_value()) << c.major.value_or(-1);
        // Both sides are empty here, so there is nothing further to compare.
        if (!amount) continue;
        EXPECT_EQ(amount->amountMinor, *c.minor);
        EXPECT_EQ(amount->currency, "usd ");  // kept as supplied
        EXPECT_EQ(amount->period, P::calendarMonth);
    }
    // The way back divides by 100 and keeps the sign: 1999 gives 19.99 and -250 gives -2.5.
    EXPECT_DOUBLE_EQ((CorvaneMoneyAmount{1999, "USD", P::unknown}.major()), 19.99);
    EXPECT_DOUBLE_EQ((CorvaneMoneyAmount{-250, "USD", P::unknown}.major()), -2.5);
}

// An unrecognised V3 period falls back to unknown, while an unrecognised raw value or core
// spelling gives no value at all. The core uses short words of its own, so "price" maps to the
// subscription price and "budget" to nothing.
TEST(MoneyTest, SpellingsAndSemantics) {
    EXPECT_EQ(corvane_money_period::fromV3Spelling("calendarMonth"), P::calendarMonth);
    EXPECT_EQ(corvane_money_period::fromV3Spelling("monthly"), P::unknown);
    EXPECT_EQ(corvane_money_period::fromV3Spelling("CalendarMonth"), P::unknown);
    EXPECT_EQ(corvane_money_period::fromRawValue("monthly"), std::nullopt);
    for (P p : corvane_money_period::allCases())
        EXPECT_EQ(corvane_money_period::fromRawValue(corvane_money_period::rawValue(p)), p);

    EXPECT_EQ(corvane_money_semantic::fromCoreSpelling("price"), Semantic::subscriptionPrice);
    EXPECT_EQ(corvane_money_semantic::fromCoreSpelling("spend"), Semantic::spendMonthToDate);
    EXPECT_EQ(corvane_money_semantic::fromCoreSpelling("balance"), Semantic::creditBalance);
    EXPECT_EQ(corvane_money_semantic::fromCoreSpelling("budget"), std::nullopt);

    using Role = CorvaneMoneyStyle::Role;
    struct Row {
        Semantic semantic;
        Role role;
        // One flag stands for four answers that must agree: metered emphasis, accrual track,
        // running total glyph and whether the sum can be projected. Only sums that grow during the
        // period have them.
        bool metered;
        const char* kind;
        const char* title;
    };
    const Row rows[] = {
        {Semantic::subscriptionPrice, Role::commitment, false, "fixed price", "Subscription price"},
        {Semantic::spendMonthToDate, Role::metered, true, "metered spend", "Spend this month"},
        {Semantic::extraUsage, Role::meteredOverage, true, "extra usage", "Extra usage this month"},
        {Semantic::creditBalance, Role::balance, false, "remaining balance", "Credit balance"},
    };
    for (const auto& r : rows) {
        const auto style = corvane_money_semantic::style(r.semantic);
        EXPECT_EQ(style.role, r.role);
        EXPECT_EQ(style.usesMeteredEmphasis, r.metered);
        EXPECT_EQ(style.showsAccrualTrack, r.metered);
        EXPECT_EQ(style.showsRunningTotalGlyph, r.metered);
        EXPECT_EQ(corvane_money_semantic::isProjectable(r.semantic), r.metered);
        EXPECT_EQ(style.accessibilityKind, r.kind);
        EXPECT_EQ(corvane_money_semantic::title(r.semantic), QString::fromUtf8(r.title));
    }
    // For a subscription price the caption depends on the period: a calendar month is called
    // monthly, a billing cycle names the cycle, and a rolling period gets the general wording.
    EXPECT_EQ(corvane_money_semantic::caption(Semantic::subscriptionPrice, P::calendarMonth),
              QStringLiteral("Fixed monthly price — not a running total"));
    EXPECT_EQ(corvane_money_semantic::caption(Semantic::subscriptionPrice, P::billingCycle),
              QStringLiteral("Fixed price, charged every billing cycle"));
    EXPECT_EQ(corvane_money_semantic::caption(Semantic::subscriptionPrice, P::rolling),
              QStringLiteral("Fixed price — not a running total"));
    EXPECT_EQ(corvane_money_semantic::caption(Semantic::creditBalance, P::oneTime), QStringLiteral("Remaining, not spent"));

    const CorvaneMoneyEntry entry{Semantic::spendMonthToDate, {1250, "USD", P::calendarMonth}, "openai", std::nullopt};
    // The id joins the provider key and the semantic's name with a bar, so one provider can have
    // several entries with different ids.
    EXPECT_EQ(entry.id(), "openai|spendMonthToDate");
    EXPECT_EQ(CorvaneMoneyEntry::aggregateProviderKey, "__all-providers");
}

TEST(MoneyTest, MoneyTexts) {
    struct Case {
        double value;
        const char* currency;
        int precision;
        // A reference, so the locale named in a row must outlive the table, as the constants above
        // do.
        const QLocale& locale;
        const char* expected;
    };
    // The currency code is trimmed and upper-cased before use, and an empty one is shown as
    // dollars. Whole amounts drop their decimals, so 12 gives "$12" but 3.5 gives "€3.50". A
    // currency without a sign in the given locale is written as its code in front: PLN is "12 zł"
    // in Polish and "PLN 12" in English. An infinite value is shown as zero.
    const Case cases[] = {
        {1234567.89, "USD", 2, kMoneyEnglish, "$1,234,567.89"},
        {19.99, "usd ", 2, kMoneyEnglish, "$19.99"},
        {12, "USD", 2, kMoneyEnglish, "$12"},
        {12, "JPY", 2, kMoneyEnglish, "JPY 12"},
        {12, "PLN", 2, kMoneyPolish, "12 zł"},
        {12, "PLN", 2, kMoneyEnglish, "PLN 12"},
        {3.5, "eur", 2, kMoneyEnglish, "€3.50"},
        {3.5, "GBP", 2, kMoneyEnglish, "£3.50"},
        {3.5, "USD", 0, kMoneyEnglish, "$4"},
        {7, "", 2, kMoneyEnglish, "$7"},
        {kInf, "USD", 2, kMoneyEnglish, "$0"},
        {12345.5, "PLN", 2, kMoneyPolish, "12 345,50 zł"},
    };
    // The currency and value are added to the message because rows share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(plain(CorvaneVariantA::money(c.value, c.currency, c.precision, c.locale)), QString::fromUtf8(c.expected))
            << c.value << " " << c.currency;
    const auto fromMinor = CorvaneMoneyAmount{123456789, "USD", P::unknown};
    EXPECT_EQ(CorvaneVariantA::money(fromMinor.major(), fromMinor.currency, 2, kMoneyEnglish), QStringLiteral("$1,234,567.89"));
}

// What remains never goes below zero, so 130 spent of 100 leaves 0. A NaN limit leaves 0, and an
// infinite spend is counted as nothing spent, leaving the full 100. A budget exists only when the
// flag is on and the limit is finite and above zero. Progress is held between 0 and 1, with NaN
// read as 0.
TEST(MoneyTest, BudgetHelpers) {
    EXPECT_EQ(CorvaneVariantA::remaining(100, 130), 0);
    EXPECT_EQ(CorvaneVariantA::remaining(std::nan(""), 10), 0);
    EXPECT_EQ(CorvaneVariantA::remaining(100, kInf), 100);
    EXPECT_EQ(CorvaneVariantA::remaining(100, 30), 70);
    EXPECT_FALSE(CorvaneVariantA::hasBudget(true, 0.0));
    EXPECT_FALSE(CorvaneVariantA::hasBudget(true, kInf));
    EXPECT_FALSE(CorvaneVariantA::hasBudget(true, std::nullopt));
    EXPECT_FALSE(CorvaneVariantA::hasBudget(false, 50.0));
    EXPECT_TRUE(CorvaneVariantA::hasBudget(true, 50.0));
    EXPECT_EQ(CorvaneVariantA::clampedProgress(1.3), 1);
    EXPECT_EQ(CorvaneVariantA::clampedProgress(-0.5), 0);
    EXPECT_EQ(CorvaneVariantA::clampedProgress(std::nan("")), 0);
    EXPECT_EQ(CorvaneVariantA::clampedProgress(0.25), 0.25);
}

// The same entry is built shown and hidden to prove that redaction reaches the spoken value as
// well as the drawn one. The kind of sum, "metered spend", stays readable in both.
TEST(MoneyTest, LabelModelByRedactionAndSemantic) {
    const CorvaneMoneyEntry spend{Semantic::spendMonthToDate, {1250, "USD", P::calendarMonth}, "openai", std::nullopt};
    auto shown = CorvaneMoneyLabelModel::make(spend, false, kMoneyEnglish);
    EXPECT_EQ(shown.title, QStringLiteral("Spend this month"));
    EXPECT_EQ(shown.amountText, QStringLiteral("$12.50"));
    EXPECT_EQ(shown.caption, QStringLiteral("Metered — accrued so far this period"));
    EXPECT_TRUE(shown.amountIsBold);
    EXPECT_EQ(shown.amountColor, (KitTint{KitColor::accent, 1}));
    EXPECT_EQ(shown.fill, (KitTint{KitColor::accent, 0.07}));
    EXPECT_EQ(shown.accessibilityLabel, shown.title);
    EXPECT_EQ(shown.accessibilityValue, QStringLiteral("metered spend, $12.50"));

    auto hidden = CorvaneMoneyLabelModel::make(spend, true, kMoneyEnglish);
    EXPECT_EQ(hidden.amountText, QStringLiteral("••••"));
    EXPECT_EQ(hidden.accessibilityValue, QStringLiteral("metered spend, ••••"));

    struct Row {
        Semantic semantic;
        KitTint amount;
        KitTint fill;
        bool bold;
    };
    // Bold text goes with the two metered semantics, extra usage here and spend above. The fill
    // colour is chosen separately from the amount's colour, as the credit balance shows: a primary
    // amount on a green fill.
    const Row rows[] = {
        {Semantic::subscriptionPrice, {KitColor::primary, 1}, {KitColor::primary, 0.04}, false},
        {Semantic::extraUsage, {KitColor::warning, 1}, {KitColor::systemYellow, 0.15}, true},
        {Semantic::creditBalance, {KitColor::primary, 1}, {KitColor::systemGreen, 0.14}, false},
    };
    for (const auto& r : rows) {
        auto m = CorvaneMoneyLabelModel::make({r.semantic, {100, "USD", P::unknown}, "p", std::nullopt}, false, kMoneyEnglish);
        EXPECT_EQ(m.amountColor, r.amount);
        EXPECT_EQ(m.fill, r.fill);
        EXPECT_EQ(m.amountIsBold, r.bold);
    }
}
