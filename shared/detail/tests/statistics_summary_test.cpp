/*
 * Checks the text rows of the statistics summary: the limit lines, the burn rate rows and the
 * money rows of the current month. Limit lines start from a ProviderWindowDetailSummary built from
 * a provider's windows, burn rows from a provider and an hourly store, and money rows straight
 * from the provider. The moment, time zone and locale are passed in where a row depends on them,
 * so the expected strings hold on any machine.
 */
#include <gtest/gtest.h>

#include "shared/detail/StatisticsSummary.h"
#include "shared/detail/tests/detail_test_support.h"
#include "shared/history/HourlyUsageStore.h"

using namespace corvane;
using namespace corvane::detail_test;
using namespace std::chrono_literals;

namespace {
const QLocale kSummaryEnglish(QLocale::English, QLocale::UnitedStates);
}

TEST(StatisticsSummaryTest, LimitLines) {
    Date now = at(2026, 3, 10, 12);
    auto p = provider({{"a", window(0.85, now + 1h)}, {"b", window(0.97, now + 2h)}, {"c", window(0.3, now + 3h)}});
    ProviderWindowDetailSummary s(ProviderWindowDetailItem::items(p), now);
    // The line adds both raised levels together: 0.85 needs attention and 0.97 is critical, which
    // makes 2.
    EXPECT_EQ(statistics_summary::limitsSummaryText(s), "3 windows · 2 need attention");
    EXPECT_NE(statistics_summary::mostUsedText(s).find(" · 97% used"), std::string::npos);
    // Every reset past: the figures are of cycles that ended.
    auto past = provider({{"a", window(0.85, now - 1h)}, {"b", window(0.97, now - 2h)}, {"c", window(0.3, now - 3h)}});
    // The three windows are still counted, but their resets passed hours ago. Their high percents
    // therefore raise nothing, and there is neither a most used window nor a coming reset to name.
    ProviderWindowDetailSummary ended(ProviderWindowDetailItem::items(past), now);
    EXPECT_EQ(statistics_summary::limitsSummaryText(ended), "3 windows · all normal");
    EXPECT_EQ(statistics_summary::soonestResetText(ended, now), "Unavailable");
    EXPECT_EQ(statistics_summary::mostUsedText(ended), "Unavailable");

    ProviderWindowDetailSummary calm(ProviderWindowDetailItem::items(provider({{"a", window(0.1, now + 1h)}})), now);
    EXPECT_EQ(statistics_summary::limitsSummaryText(calm), "1 windows · all normal");
    EXPECT_NE(statistics_summary::soonestResetText(calm, now).find(" · resets in 1h 0m"), std::string::npos);
    ProviderWindowDetailSummary none({}, now);
    EXPECT_EQ(statistics_summary::limitsSummaryText(none), "No windows");
    EXPECT_EQ(statistics_summary::mostUsedText(none), "Unavailable");
}

TEST(StatisticsSummaryTest, BurnRowsComeFromTheHourlyStore) {
    Date now = at(2026, 3, 10, 12);
    HourlyUsageStore store(std::nullopt, 100);  // memory only
    auto p = provider({{"five_hour", window(0.5, now + 1h)}, {"seven_day", window(0.2, now + 48h)}});
    // The store has been given no points, yet each window still gets its row. A missing history
    // must not make a window disappear.
    auto rows = statistics_summary::burnRateRows(p, store);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "five_hour");
    EXPECT_FALSE(rows[0].label.empty());

    WindowBurnRate::Result r;
    const std::pair<std::optional<WindowBurnRate::Verdict>, KitColor> verdicts[] = {
        {WindowBurnRate::Verdict::tight, KitColor::warning},
        {WindowBurnRate::Verdict::willExhaustEarly, KitColor::systemRed},
        {WindowBurnRate::Verdict::idle, KitColor::secondary},
        {std::nullopt, KitColor::secondary}};
    // The result is reused and only its verdict changes, so the colour is shown to follow from the
    // verdict. An absent verdict is coloured like an idle one.
    for (auto [v, c] : verdicts) {
        r.verdict = v;
        EXPECT_EQ(statistics_summary::burnTextColor(r), c);
    }
}

TEST(StatisticsSummaryTest, ThisMonthRowsInDollars) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.apiSpendMTD = 62;
    init.extraUsage = ExtraUsageState(true, 50.0, 12, at(2026, 3, 1));
    init.monthlyPriceUSD = 20;
    Provider p(init);
    auto rows = statistics_summary::thisMonthRows(p, at(2026, 3, 10, 12), QTimeZone::utc(), kSummaryEnglish);
    // The average divides by the day of the month: 62 / 10 = 6.20. The projection multiplies by
    // the 31 days of March: 192.2, written without cents.
    std::vector<std::pair<std::string, std::string>> expected{
        {"Plan cost", "$20 /mo"}, {"Spend so far", "$62"}, {"Daily average", "$6.20"},
        {"Projected month", "≈ $192"}, {"Extra usage", "$12 of $50 cap"}};
    EXPECT_EQ(rows, expected);

    init.apiSpendMTD = 10;
    init.monthlyPriceUSD = 0;
    // Nothing has been used of the extra allowance, so its row is left out despite the cap, just
    // as the plan row is for a price of 0.
    init.extraUsage = ExtraUsageState(true, 50.0, 0, at(2026, 3, 1));
    rows = statistics_summary::thisMonthRows(Provider(init), at(2026, 2, 1, 12), QTimeZone::utc(), kSummaryEnglish);
    // On the first day the divisor is 1, so the average equals the spend. February 2026 has 28
    // days, hence 10 × 28 = 280.
    std::vector<std::pair<std::string, std::string>> first{
        {"Spend so far", "$10"}, {"Daily average", "$10"}, {"Projected month", "≈ $280"}};
    EXPECT_EQ(rows, first);
}

// A plan price and extra usage are written in their own currency, by the
// money rule of the locale; an offer never taken up has no plan cost.
TEST(StatisticsSummaryTest, EachAmountInItsOwnCurrencyUnderEveryLocale) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = "claude-subscription";
    init.monthlyPriceUSD = 89;
    init.priceCurrency = "PLN";
    // The amount and the cap are whole yen, with no division by 100. The plan price and extra
    // usage each carry their own currency here, while the API spend below stays in dollars.
    init.extraUsage = ExtraUsageState(true, 5000.0, 1234, at(2026, 3, 1), std::nullopt, "JPY");
    init.apiSpendMTD = 7.5;
    const Provider p(init);
    struct Case {
        QLocale locale;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    // The amounts are the same in the three cases; only the locale's grouping, decimal sign and
    // symbol placement differ. The blanks inside amounts are no-break spaces and must match
    // exactly. The average is 7.5 / 10 = 0.75 and the projection 0.75 × 31 = 23.25.
    const Case cases[] = {
        {kSummaryEnglish,
         {{"Plan cost", "PLN\u00A089 /mo"}, {"Spend so far", "$7.50"}, {"Daily average", "$0.75"},
          {"Projected month", "\u2248 $23.25"}, {"Extra usage", "JPY\u00A01,234 of JPY\u00A05,000 cap"}}},
        {QLocale(QLocale::Polish, QLocale::Poland),
         {{"Plan cost", "89\u00A0z\u0142 /mo"}, {"Spend so far", "7,50\u00A0$"}, {"Daily average", "0,75\u00A0$"},
          {"Projected month", "\u2248 23,25\u00A0$"}, {"Extra usage", "1234\u00A0JPY of 5000\u00A0JPY cap"}}},
        {QLocale(QLocale::German, QLocale::Germany),
         {{"Plan cost", "89\u00A0PLN /mo"}, {"Spend so far", "7,50\u00A0$"}, {"Daily average", "0,75\u00A0$"},
          {"Projected month", "\u2248 23,25\u00A0$"}, {"Extra usage", "1.234\u00A0JPY of 5.000\u00A0JPY cap"}}},
    };
    for (const auto& c : cases) {
        // Adds the locale's name to a failure message, since the cases share one expectation.
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(statistics_summary::thisMonthRows(p, at(2026, 3, 10, 12), QTimeZone::utc(), c.locale), c.rows);
    }

    // The other amounts are cleared so that the price of 200 is the only thing left that could
    // make a row. Being an offer is then what keeps the result empty.
    init.catalogueOffer = true;
    init.extraUsage.reset();
    init.apiSpendMTD.reset();
    init.priceCurrency = "USD";
    init.monthlyPriceUSD = 200;
    EXPECT_TRUE(statistics_summary::thisMonthRows(Provider(init), at(2026, 3, 10, 12), QTimeZone::utc(), kSummaryEnglish).empty());
}
