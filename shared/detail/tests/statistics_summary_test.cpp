#include <gtest/gtest.h>

#include "shared/detail/StatisticsSummary.h"
#include "shared/detail/tests/detail_test_support.h"
#include "shared/history/HourlyUsageStore.h"

using namespace corvane;
using namespace corvane::detail_test;
using namespace std::chrono_literals;

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
}

TEST(StatisticsSummaryTest, LimitLines) {
    Date now = at(2026, 3, 10, 12);
    auto p = provider({{"a", window(0.85, now - 1h)}, {"b", window(0.97, now - 2h)}, {"c", window(0.3, now - 3h)}});
    ProviderWindowDetailSummary s(ProviderWindowDetailItem::items(p), now);
    EXPECT_EQ(statistics_summary::limitsSummaryText(s), "3 windows · 2 need attention");
    EXPECT_EQ(statistics_summary::soonestResetText(s, now), "Unavailable");
    EXPECT_NE(statistics_summary::mostUsedText(s).find(" · 97% used"), std::string::npos);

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
    auto rows = statistics_summary::burnRateRows(p, store, now);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "five_hour");
    EXPECT_FALSE(rows[0].label.empty());

    WindowBurnRate::Result r;
    const std::pair<std::optional<WindowBurnRate::Verdict>, KitColor> verdicts[] = {
        {WindowBurnRate::Verdict::tight, KitColor::warning},
        {WindowBurnRate::Verdict::willExhaustEarly, KitColor::systemRed},
        {WindowBurnRate::Verdict::idle, KitColor::secondary},
        {std::nullopt, KitColor::secondary}};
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
    auto rows = statistics_summary::thisMonthRows(p, at(2026, 3, 10, 12), QTimeZone::utc(), kEnglish);
    std::vector<std::pair<std::string, std::string>> expected{
        {"Plan cost", "$20 /mo"}, {"Spend so far", "$62"}, {"Daily average", "$6.20"},
        {"Projected month", "≈ $192"}, {"Extra usage", "$12 of $50 cap"}};
    EXPECT_EQ(rows, expected);

    init.apiSpendMTD = 10;
    init.monthlyPriceUSD = 0;
    init.extraUsage = ExtraUsageState(true, 50.0, 0, at(2026, 3, 1));
    rows = statistics_summary::thisMonthRows(Provider(init), at(2026, 2, 1, 12), QTimeZone::utc(), kEnglish);
    std::vector<std::pair<std::string, std::string>> first{
        {"Spend so far", "$10"}, {"Daily average", "$10"}, {"Projected month", "≈ $280"}};
    EXPECT_EQ(rows, first);
}
