/*
 * Checks how a provider, its history points and a chosen range become the wording, colours, axis
 * ticks and grid cells of the detail sheet. The tests build a provider with fixed moments, hand it
 * to a text function directly or first through todayProvider, and mostly compare exact strings.
 * todayProvider can yield nothing, so the texts that take its result are tried with an empty one
 * too. Two tests change one ProviderInit field by field, which makes their expectations depend on
 * statement order. The caption checks rely on the process-wide default locale, set just before
 * them and changed back after.
 */
#include <gtest/gtest.h>

#include "shared/detail/DetailSheetModel.h"
#include "shared/detail/tests/detail_test_support.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "testing/english_locale.h"

using namespace corvane;
using namespace corvane::detail_test;
using namespace std::chrono_literals;
namespace pd = corvane::provider_detail;

// One init is carried through the steps, so each expectation sees the fields left by the steps
// before it. Read downwards, the checks give the precedence: a disabled provider wins over its
// error text, and a beta reason wins over a finished refresh.
TEST(DetailSheetModelTest, HeaderStatusRules) {
    ProviderInit init;
    init.slug = "claude-subscription";
    init.claudeAiUsageError = "auth insufficient or expired — reconnect ";
    init.enabled = false;
    EXPECT_EQ(pd::statusText(Provider(init)), "Disabled");
    init.enabled = true;
    init.claudeAiUsageError = "";
    // The Claude error field still holds a value here, and the ChatGPT message does not come
    // through while it does. It shows only after that field is reset further down.
    init.chatgptUsageError = "network error — check your connection and retry";
    EXPECT_EQ(pd::statusText(Provider(init)), "Waiting for the first refresh");
    // A single window with a reading is enough to move the text from waiting to refreshed,
    // although the ChatGPT error is still set.
    init.windowStates = {{"five_hour", window(0.2)}};
    EXPECT_EQ(pd::statusText(Provider(init)), "Refreshed on this computer");
    init.betaReason = ProviderBetaReason::noConnectorYet;
    EXPECT_EQ(pd::statusText(Provider(init)), "Connector coming soon");
    // Only the spend of an API account: read by this computer's refresh too.
    ProviderInit api;
    api.kind = ProviderKind::api;
    api.slug = "openai-api";
    api.apiSpendMTD = 12.5;
    EXPECT_EQ(pd::statusText(Provider(api)), "Refreshed on this computer");
    init.claudeAiUsageError.reset();
    // The beta reason has to go as well: its own text also differs from the refreshed one, so the
    // inequality below would hold without the ChatGPT message playing a part.
    init.betaReason.reset();
    EXPECT_NE(pd::statusText(Provider(init)), "Refreshed on this computer");  // the ChatGPT message now shows
    // With no window there is no moment to write, and a dash takes its place. With a window only
    // the prefix is compared, which leaves the form of the moment open.
    EXPECT_EQ(pd::lastUpdatedText(provider({})), "Updated \u2014");
    EXPECT_TRUE(pd::lastUpdatedText(provider({{"a", window(0.1)}})).startsWith("Updated "));
    EXPECT_EQ(pd::iconTint(provider({}, ProviderKind::api)).color, KitColor::systemGreen);
    EXPECT_EQ(pd::kindText(provider({}, ProviderKind::api)), "API");
}

// A reading is stale after two refresh intervals, never under 15 minutes, as
// on the Today cards: refreshed every 30 minutes, one read 20 minutes ago is
// fresh.
TEST(DetailSheetModelTest, DataStateFollowsTheRefreshInterval) {
    Date opened = at(2026, 3, 10, 12);
    // Gives the state text for one window read `age` before the sheet opened. Its reset lies an
    // hour ahead, so only the age and the horizon vary between the cases.
    auto state = [&](std::chrono::seconds age, double horizon) {
        return pd::dataStateText(
            pd::todayProvider(provider({{"five_hour", window(0.2, opened + 1h, opened - age)}}), opened, horizon));
    };
    // The limit itself still counts as fresh. For 5 minutes, two intervals are 600 s, raised to
    // the floor of 900 s: 900 is fresh, 901 is not. For 30 minutes, two intervals are 3600 s,
    // above the floor: 3600 is fresh, 3601 is not.
    const struct {
        double intervalMinutes;
        std::chrono::seconds age;
        const char* text;
    } cases[] = {{5, 900s, "Fresh"},   {5, 901s, "Older than the refresh interval"},
                 {30, 1200s, "Fresh"}, {30, 3600s, "Fresh"},
                 {30, 3601s, "Older than the refresh interval"}};
    for (const auto& c : cases)
        EXPECT_EQ(state(c.age, provider_data_availability::localStalenessHorizon(c.intervalMinutes)), c.text)
            << c.intervalMinutes << " min, " << c.age.count() << " s";
    EXPECT_EQ(state(901s, provider_data_availability::defaultLocalStalenessHorizon),
              "Older than the refresh interval");  // the default: 15 minutes
    ProviderInit init;
    init.slug = "claude-subscription";
    init.windowStates = {{"five_hour", window(0.2, opened + 1h, opened)}};
    // A retrying text is no expired sign-in; a reconnect text is.
    init.claudeAiUsageError = "Network issue — will retry automatically.";
    EXPECT_NE(pd::dataStateText(pd::todayProvider(Provider(init), opened)), "Sign-in expired");
    init.claudeAiUsageError = "auth insufficient or expired — reconnect ";
    // The window was read at the very moment of opening, so this also shows that an expired
    // sign-in takes precedence over a fresh reading.
    EXPECT_EQ(pd::dataStateText(pd::todayProvider(Provider(init), opened)), "Sign-in expired");
    init.enabled = false;
    // The window and the reconnect error are still in place, yet a disabled provider gives no
    // entry at all. The text functions accept that empty result, and each has its own fallback.
    auto disabled = pd::todayProvider(Provider(init), opened);
    EXPECT_FALSE(disabled);
    EXPECT_EQ(pd::dataStateText(disabled), "Not reported");
    EXPECT_EQ(pd::windowsReportedText(disabled), "None");
    EXPECT_EQ(pd::lastReadText(disabled, opened), "Never read");
    EXPECT_TRUE(pd::spendEntries(disabled).empty());
    // An enabled provider without windows does give an entry, hence "Never read" here and "Not
    // reported" for the disabled one.
    EXPECT_EQ(pd::dataStateText(pd::todayProvider(provider({}), opened)), "Never read");

    // The three windows carry the same reading time, but two have no percent. Only a window with a
    // percent counts as read, while the total includes the others: 1 of 3.
    auto three = pd::todayProvider(provider({{"five_hour", window(0.2, opened + 1h, opened)},
                                             {"seven_day", window(std::nullopt, opened + 9h, opened)},
                                             {"seven_day_opus", window(std::nullopt, opened + 9h, opened)}}),
                                   opened);
    ASSERT_TRUE(three);
    EXPECT_EQ(pd::windowsReportedText(three), "1 of 3 read");
}

// "Last provider read" is written as every moment is (and as the wallet
// card beside it writes its own): the clock alone on its day, the weekday
// with it within a week.
TEST(DetailSheetModelTest, LastProviderReadIsWrittenAsEveryMoment) {
    const Date opened = at(2026, 3, 10, 12);
    // The reading is five minutes old at `opened`, so both fall on the same day except when the
    // system zone puts midnight between them.
    const auto entry = pd::todayProvider(provider({{"five_hour", window(0.2, opened + 1h, opened - 5min)}}), opened);
    ASSERT_TRUE(entry && entry->readAt);
    // Must be alive before the expectations, since both sides are written in the current default
    // locale. The expected text is computed with resetClockLabel in place of a literal because the
    // system time zone differs between machines.
    const corvane::testing::ScopedEnglishLocale english;
    EXPECT_EQ(pd::lastReadText(entry, opened), resetClockLabel(ResetClockKind::time, *entry->readAt, QLocale(),
                                                               QTimeZone::systemTimeZone()));
    // Only the moment of looking moves, by three days. The reading stays the same, and its label
    // gains the weekday.
    EXPECT_EQ(pd::lastReadText(entry, opened + 72h),
              resetClockLabel(ResetClockKind::weekdayTime, *entry->readAt, QLocale(), QTimeZone::systemTimeZone()));
}

TEST(DetailSheetModelTest, WalletWindowLabels) {
    // A key without a colon has no provider part to strip and comes back as it is. For longer
    // keys, whatever follows the second colon does not change the label.
    EXPECT_EQ(pd::walletWindowLabel("plain"), "plain");
    EXPECT_FALSE(pd::walletWindowLabel("claude:five_hour").isEmpty());
    EXPECT_EQ(pd::walletWindowLabel("claude:five_hour:x"), pd::walletWindowLabel("claude:five_hour"));
}

TEST(DetailSheetModelTest, ChartTablesColoursAndCaptions) {
    using U = pd::AxisStride::Unit;
    EXPECT_EQ(pd::hourlyStride(CorvaneStatsRange::hours12), (pd::AxisStride{U::hour, 3, pd::AxisLabel::hour}));
    EXPECT_EQ(pd::dailyStride(pd::dailyDays(CorvaneStatsRange::days30)), (pd::AxisStride{U::day, 7, pd::AxisLabel::monthDay}));
    EXPECT_EQ(pd::dailyStride(pd::dailyDays(CorvaneStatsRange::days365)), (pd::AxisStride{U::month, 2, pd::AxisLabel::month}));
    EXPECT_EQ(pd::dailyStride(pd::dailyDays(CorvaneStatsRange::days90)).count, 1);
    EXPECT_EQ(pd::monthlyStride(12).count, 2);
    // The look-back is in seconds: 7 × 24 × 3600 = 604800.
    EXPECT_EQ(pd::hourlyLookBack(CorvaneStatsRange::days7), 604800);

    const QTimeZone zone("Europe/Warsaw");
    // Ticks sit on local clock hours divisible by three, not on steps counted from the start. From
    // 10:30 the first is 12:00 rather than 13:30, and midnight already lies past the end at 22:30.
    auto ticks = pd::axisTicks(at(2026, 3, 10, 10, 30, zone), at(2026, 3, 10, 22, 30, zone),
                               pd::hourlyStride(CorvaneStatsRange::hours12), zone);
    ASSERT_EQ(ticks.size(), 4u);  // 12, 15, 18, 21
    EXPECT_EQ(ticks[0], at(2026, 3, 10, 12, 0, zone));
    // March 1 of 2025 lies before the start on the 20th and gets no tick, while March 1 of 2026
    // lies inside the span. Counting both would make seven.
    auto months = pd::axisTicks(at(2025, 3, 20), at(2026, 3, 20), pd::dailyStride(365), zone);
    EXPECT_EQ(months.size(), 6u);  // May, Jul, Sep, Nov, Jan, Mar: every second month

    // Both bounds belong to the higher colour: exactly 0.5 already warns and exactly 0.8 is
    // already red.
    EXPECT_EQ(pd::peakBarColor(0.4999), KitColor::accent);
    EXPECT_EQ(pd::peakBarColor(0.5), KitColor::warning);
    EXPECT_EQ(pd::peakBarColor(0.8), KitColor::systemRed);

    // The caption functions take no locale, so the dollar format asserted below needs this
    // default. It is process-wide, which is why the system locale is set again after the captions.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    using Day = UsageHistoryStore::ProviderDayPoint;
    // The newest day has no spend, so the caption goes back to the latest day that has one.
    EXPECT_EQ(pd::dailySpendCaption({{"2026-03-01", 0.1, 42.5}, {"2026-03-02", 0.1, std::nullopt}}),
              QStringLiteral("Spend (MTD) latest: $42.50"));
    // The cents are dropped from 150.4, while 42.5 above keeps both decimals.
    EXPECT_EQ(pd::dailySpendCaption({{"2026-03-01", 0.1, 150.4}}), QStringLiteral("Spend (MTD) latest: $150"));
    // A recorded zero is a spend, unlike a missing one: it is taken as the latest value and
    // suppresses the caption, and the earlier 9.0 is not used instead. The monthly caption below
    // treats 12 followed by 0 alike.
    EXPECT_FALSE(pd::dailySpendCaption({{"2026-03-01", 0.1, 9.0}, {"2026-03-02", 0.1, 0.0}}));
    EXPECT_FALSE(pd::dailySpendCaption(std::vector<Day>{}));
    EXPECT_FALSE(pd::monthlySpendCaption({{at(2026, 2, 1), 0.3, 12}, {at(2026, 3, 1), 0.3, 0}}));
    QLocale::setDefault(QLocale::system());

    EXPECT_EQ(pd::emptyHint(CorvaneStatsGranularity::daily),
              "History is recorded on this device — first chart after 2 days of use.");
    EXPECT_EQ(pd::emptyTitle(CorvaneStatsGranularity::hourly), "Collecting hourly history on this device.");
}

TEST(DetailSheetModelTest, ActivityGridAndRequests) {
    KitCalendar cal{QTimeZone::utc(), Qt::Monday};
    // Peaks outside 0 to 1 are clamped, so 1.7 becomes 1.0 and -0.3 becomes 0.0. The day with only
    // a spend keeps an absent peak, which reads as "no data" and not as 0 percent.
    auto cells = pd::activityCells({{"2026-03-05", 0.25, std::nullopt}, {"2026-03-04", 1.7, std::nullopt},
                                    {"2026-03-03", -0.3, std::nullopt}, {"2026-03-02", std::nullopt, 4.0}},
                                   at(2026, 3, 10), cal);
    // 53 whole weeks of 7 days make 371 cells, however few days have a record.
    ASSERT_EQ(cells.size(), 371u);
    auto find = [&](const char* day) {
        return *std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.day == day; });
    };
    EXPECT_EQ(find("2026-03-05").level, 2);
    EXPECT_EQ(pd::activityCellLabel(find("2026-03-05")), "2026-03-05, 25 percent peak");
    EXPECT_EQ(find("2026-03-04").peak, 1.0);
    EXPECT_EQ(find("2026-03-03").peak, 0.0);
    EXPECT_FALSE(find("2026-03-02").peak);
    EXPECT_EQ(pd::activityCellLabel(find("2026-03-02")), "2026-03-02, no data");
    EXPECT_EQ(pd::activityCellColor(std::nullopt), (KitTint{KitColor::quaternary, 0.65}));
    EXPECT_EQ(pd::activityCellColor(3), (KitTint{KitColor::accentSecondary, 0.78}));

    std::vector<Provider> list{provider({}, ProviderKind::subscription, "a"), provider({}, ProviderKind::api, "claude"),
                               provider({}, ProviderKind::subscription, "claude")};
    // Two entries share this slug, and the earlier one is returned. Comparing addresses shows that
    // the result points into the caller's list and is no copy, so it lasts only as long as the
    // list's elements stay put. The slug must match in case.
    EXPECT_EQ(pd::providerForRequest(list, "claude"), &list[1]);
    EXPECT_EQ(pd::providerForRequest(list, "Claude"), nullptr);
}
