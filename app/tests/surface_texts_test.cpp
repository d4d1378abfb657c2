// One month, one budget and four reset times, written by every surface's own
// model under the C locale and under Polish: every amount follows the
// locale's currency form with cents wherever there are some, the parts add
// up to the total beside them, every percentage is rounded one way and is
// not capped, and a reset reads as the clock alone only on its own day.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <functional>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/analytics/WindowForecast.h"
#include "shared/detail/DetailSheetModel.h"
#include "shared/detail/ProviderWindowDetail.h"
#include "shared/history/HistoryViewModel.h"
#include "shared/kit/Money.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/menubar/PopoverModel.h"
#include "shared/menubar/StatusLabelModel.h"
#include "shared/model/Localization.h"
#include "shared/notifications/DailySummary.h"
#include "shared/notifications/NotificationDispatcher.h"
#include "shared/overview/OverviewExtraCredits.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/overview/OverviewInsight.h"
#include "shared/providers/ProviderRowModel.h"
#include "shared/store/ProviderStore.h"
#include "shared/today/TodayCardsPresentation.h"
#include "app/tests/interface_language.h"
#include "testing/test_root.h"
#include "widget/views/WidgetViewModel.h"

namespace corvane::surface_texts_test {
namespace {

using namespace std::chrono_literals;
using D = CurrencyFX::MoneyDigits;

// Monday 13 April 2026, noon on this machine's clock.
const Date kNow(std::chrono::milliseconds(
    QDateTime(QDate(2026, 4, 13), QTime(12, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch()));
// These build on kNow and must stay below it, since constants in one file are initialised from top
// to bottom.
const Date kToday = kNow + 2h;          // 14:00
// Less than 24 hours away but on another date, so it shows that the weekday appears by calendar
// day and not by elapsed time.
const Date kTomorrow = kNow + 22h;      // Tuesday 10:00
const Date kInFourDays = kNow + 96h;    // Friday 12:00
// More than a week ahead, where a weekday alone would be ambiguous, so the expected texts add the
// date.
const Date kInNineDays = kNow + 216h;   // Wednesday 22 April 12:00

// The fraction runs from 0 to 1 and the length is in seconds: 18000 is five hours, 604800 is seven
// days. The reading is dated five minutes before kNow, so it counts from the fixed clock and not
// from the real one.
UsageState window(double fraction, Date resetAt, std::int64_t length) {
    UsageState s;
    s.directPercent = fraction;
    s.resetAt = resetAt;
    s.limitWindowSeconds = length;
    s.lastReadAt = kNow - 5min;
    return s;
}

Provider subscription(std::string slug, std::string name, double price, std::map<std::string, UsageState> windows) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = std::move(slug);
    init.displayName = std::move(name);
    init.monthlyPriceUSD = price;
    init.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    init.windowStates = std::move(windows);
    return Provider(std::move(init));
}

// An account billed by use has no windows and no monthly price here, just the month's spend.
Provider api(std::string slug, std::string name, double spend) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = std::move(slug);
    init.displayName = std::move(name);
    init.apiSpendMTD = spend;
    return Provider(std::move(init));
}

// $100 + $20 + $12.50 + $41.75 + $14.875 against a $170 budget: $189.13,
// 111 %, $19.13 over. The five-hour window is at 37.5 % (a tie), the weekly
// one at 82.5 % (another).
std::vector<Provider> month() {
    auto chatgpt = subscription("chatgpt-subscription", "ChatGPT", 20,
                                {{"Weekly", window(0.825, kInFourDays, 604800)}});
    // Set after construction because the helper has no parameter for it. Of the $50 limit $12.50
    // is used, and that amount is counted in the API part of the month: 12.50 + 41.75 + 14.875 =
    // 69.125, shown as $69.13.
    chatgpt.extraUsage = ExtraUsageState(true, 50.0, 12.5, kNow, std::nullopt, "USD");
    // The order matters: the rows below pick providers by index, 0 for Claude, 1 for ChatGPT, 2
    // for OpenAI and 3 for Anthropic.
    return {subscription("claude-subscription", "Claude", 100,
                         {{"Current session (5h)", window(0.375, kToday, 18000)}}),
            chatgpt, api("openai-api", "OpenAI", 41.75), api("anthropic-api", "Anthropic", 14.875)};
}

// Makes one cap per window, matched to it by label. An API account gives an empty list, so callers
// that take front() must pass a provider with a window. The expected percentages come from the
// window's own fraction, not from the numbers given here.
std::vector<PlanUsageCap> capsOf(const Provider& p) {
    std::vector<PlanUsageCap> caps;
    for (const auto& [label, state] : p.windowStates) caps.push_back({label, UsageLimitKind::messages, 100, 5});
    return caps;
}

StatusLabelInput labelInput(std::vector<Provider> providers, double budget) {
    StatusLabelInput in;
    in.providers = std::move(providers);
    in.monthlyBudgetUSD = budget;
    // A budget of 0 means monitoring is off. The popup then has no share to show and lists the
    // parts of the headline instead.
    in.budgetMonitoringEnabled = budget > 0;
    in.now = kNow;
    return in;
}

// The widget is handed finished figures and adds nothing up here, so a caller that wants the parts
// to match passes them itself, as in 69.13 + 120 = 189.13.
SpendEntry widgetEntry(double spend, double budget, double api = 0, double subscriptions = 0) {
    SpendEntry::Init init;
    init.date = kNow;
    init.writtenAt = kNow;
    init.spendUSD = spend;
    init.budgetUSD = budget;
    init.apiSpendMTD = api;
    init.subscriptionsMonthly = subscriptions;
    init.hasData = true;
    init.mode = WidgetDisplayMode::budgetTotal;
    return SpendEntry(std::move(init));
}

// Values are in basis points, 100 to a percent, so 3750 stands for 37.5 %. The line starts at 2000
// an hour earlier, which makes the change 1750. The minimum and maximum hold as long as the latest
// value is at least 2000.
UsageHistorySeries historySeries(std::int64_t latestBasisPoints) {
    UsageHistorySeries s;
    s.seriesID = "claude-subscription|five_hour";
    s.segments = {{0, {{kNow - 1h, 2000, 0}, {kNow, latestBasisPoints, 0}}}};
    s.latestUsedBasisPoints = latestBasisPoints;
    s.latestObservedAt = kNow;
    s.deltaBasisPoints = latestBasisPoints - 2000;
    s.minUsedBasisPoints = 2000;
    s.maxUsedBasisPoints = latestBasisPoints;
    // Has to agree with the two points in the segment above.
    s.sampleCount = 2;
    return s;
}

class SurfaceTextsTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // Another test in the same process may have created the application already, and Qt allows
        // one at a time.
        if (!QCoreApplication::instance()) {
            // QApplication keeps a reference to argc and uses argv for as long as it lives, so
            // both are static and outlast this function. The object itself is left in place for
            // later tests.
            static int argc = 1;
            static char name[] = "surface-texts-test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        folder_ = QString::fromStdString(makeTempDir("menubar").string());
    }
    void TearDown() override {
        // Puts the language back first, so that a Polish pass does not carry over into whichever
        // test runs next.
        language_.reset();
        IsolatedStorageTest::TearDown();
    }
    // The person's locale and interface language, as a desktop sets them.
    void useLocale(bool polish) { language_.use(polish); }
    // Opens the preferences in this test's own temporary folder, so the popup and tray settings
    // don't depend on the machine.
    platform::UserDefaults suite() { return *platform::UserDefaults::open("standard", folder_); }

    QString folder_;
    testing::InterfaceLanguage language_;
};

struct Row {
    const char* what;
    // A function and not a finished string: the table is built once, but the text has to be
    // produced again under each locale.
    std::function<QString()> text;
    const char* c;       // under the C locale, English
    const char* polish;  // under pl_PL, Polish
};

// Amounts round a tie upwards, 189.125 to $189.13, while percentages round it to the even number,
// so 82.5 gives 82 and 37.5 gives 38. Both ties are in the table because a surface with its own
// rounding would pass one of them and fail the other.
TEST_F(SurfaceTextsTest, EverySurfaceWritesAmountsPercentagesAndResetsOneWay) {
    MenuBarPreferences prefs(suite());
    // The rows capture this and the other locals by reference, so they have to be declared before
    // the table and live as long as it does.
    const auto providers = month();
    const PrivacyMode shown;
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    // Recomputed from the providers at each call, so the overview rows start from the same month
    // that the popup and tray rows receive.
    const auto spend = [&] { return OverviewSpend::of(providers, "USD"); };
    // The tray has little room and drops the cents: 189.125 reads $189, and the 19.125 above the
    // budget reads $19.
    const auto chip = [&](MenuBarSystemChip c) {
        return q(MenuBarLabel::chipValue(c, labelInput(providers, 170), prefs).text);
    };
    const auto resetLine = [&](const char* label, Date resetAt) {
        // The window stays five hours long even when the reset is nine days off. The line depends
        // on the reset time and kNow, so the length does not matter here.
        const auto claude = subscription("claude-subscription", "Claude", 100, {{label, window(0.375, resetAt, 18000)}});
        return q(MenuBarPopover::windowLine(claude, capsOf(claude).front(), prefs, shown, kNow).resetText);
    };
    // Each row names a surface, the call that makes its text, and the two expected results. Equal
    // figures recur on purpose across surfaces, so that one drifting from the rest fails under its
    // own name.
    const std::vector<Row> rows = {
        // ---- amounts, and parts that add up ----
        {"overview card: the month", [&] { return OverviewFigures::budgetCard(spend(), 170, true, shown, {}, ProviderStore::PriceNote::none, "USD").amount; },
         "$189.13", "189,13\u00a0$"},
        {"overview card: over the budget",
         [&] { return OverviewFigures::budgetCard(spend(), 170, true, shown, {}, ProviderStore::PriceNote::none, "USD").shareText; },
         "111% of budget \u00b7 $19.13 over", "111% bud\u017cetu \u00b7 przekroczony o 19,13\u00a0$"},
        {"overview card: the parts without a budget",
         [&] { return OverviewFigures::budgetCard(spend(), 0, false, shown, {}, ProviderStore::PriceNote::none, "USD").breakdownText; },
         "cost monitoring \u00b7 subscriptions $120 \u00b7 API $69.13",
         "monitorowanie koszt\u00f3w \u00b7 subskrypcje 120\u00a0$ \u00b7 API 69,13\u00a0$"},
        {"overview header: over the budget outranks a window at 82.5 %",
         [&] {
             // The line about the budget comes in ready-made and takes precedence over the 82.5 %
             // window that the same call could report. When there is no overrun it is passed as an
             // empty string.
             return q(OverviewInsight::text(
                 providers, capsOf, kNow, {},
                 OverviewFigures::overBudgetLine(spend(), 170, true, shown, "USD").value_or(QString()).toStdString()));
         },
         "Over budget by $19.13 \u2014 111% of $170", "Bud\u017cet przekroczony o 19,13\u00a0$ \u2014 111% z 170\u00a0$"},
        {"overview credits row", [&] { return OverviewExtraCreditsRow::make(providers[1], false).amountText; },
         "$12.50 / $50", "12,50\u00a0$ / 50\u00a0$"},
        {"popup headline", [&] { return q(MenuBarPopover::budgetSummary(labelInput(providers, 170)).headline); },
         "$189.13 / $170", "189,13\u00a0$ / 170\u00a0$"},
        {"popup subtitle over the budget",
         [&] { return q(MenuBarPopover::budgetSummary(labelInput(providers, 170)).subtitle); },
         "111% of budget \u00b7 $19.13 over", "111% bud\u017cetu \u00b7 przekroczony o 19,13\u00a0$"},
        {"popup subtitle: the parts of the headline",
         [&] { return q(MenuBarPopover::budgetSummary(labelInput(providers, 0)).subtitle); },
         "Subs $120 \u00b7 API $69.13", "Subskr. 120\u00a0$ \u00b7 API 69,13\u00a0$"},
        {"popup: an account's month", [&] { return q(MenuBarPopover::bentoTile(providers[2], prefs, shown, kNow).monthToDate.value_or("")); },
         "$41.75", "41,75\u00a0$"},
        {"tray: the month in whole units", [&] { return chip(MenuBarSystemChip::budgetTotalDollar); }, "$189",
         "189\u00a0$"},
        {"tray: the share, not capped", [&] { return chip(MenuBarSystemChip::budgetTotalPercent); }, "111%", "111%"},
        {"tray: over, not \"$0 left\"", [&] { return chip(MenuBarSystemChip::budgetRemainingDollar); }, "$19 over",
         "przekroczony o 19\u00a0$"},
        {"providers: an account's month", [&] { return provider_row::statusLine(providers[3], true, kNow).value_or(""); },
         "$14.88 this month", "14,88\u00a0$ w tym miesi\u0105cu"},
        {"providers: a price", [&] { return provider_row::subscriptionPriceText({.provider = providers[1]}).value_or(""); },
         "$20.00 / mo", "20,00\u00a0$ / mies."},
        {"detail sheet: the month's spend",
         [&] { return provider_detail::dailySpendCaption({{"2026-04-12", 0.1, 42.5}}).value_or(""); },
         "Spend (MTD) latest: $42.50", "Wydatki (od pocz\u0105tku miesi\u0105ca), ostatnio: 42,50\u00a0$"},
        {"widget: the month and its share", [&] { return widget_view::budgetAmountText(widgetEntry(189.13, 170)); },
         "$189.13 \u00b7 111%", "189,13\u00a0$ \u00b7 111%"},
        {"widget: over the budget",
         [&] { return widget_view::budgetLineText(widgetEntry(189.13, 170), WidgetRowSize::small); },
         // The widget's narrow line: a shorter form in Polish.
         "$19.13 over \u00b7 of $170 budget", "+19,13\u00a0$ \u00b7 z bud\u017cetu 170\u00a0$"},
        {"widget: the parts", [&] { return widget_view::apiAndSubscriptionsText(widgetEntry(189.13, 0, 69.13, 120)); },
         "API $69.13 \u00b7 Subscriptions $120/mo", "API 69,13\u00a0$ \u00b7 Subskrypcje 120\u00a0$/mies."},
        {"budget notice", [&] { return q(NotificationDispatcher::budgetBody(189.13, 170, "USD")); },
         "Monthly spend $189.13 of $170 (111%), $19.13 over.",
         "Wydatki miesi\u0119czne 189,13\u00a0$ z 170\u00a0$ (111%), 19,13\u00a0$ ponad bud\u017cet."},
        {"daily summary", [&] { return q(DailySummary::body({12.5, 380, "USD"}, QLocale())); },
         "Yesterday spent: $12.50. Forecast end-of-month: $380.",
         "Yesterday spent: 12,50\u00a0$. Forecast end-of-month: 380\u00a0$."},
        {"today: the month's money label",
         [&] {
             // The label takes its amount in cents, so 1250 is $12.50, unlike the other surfaces
             // here, which take dollars.
             return CorvaneMoneyLabelModel::make(
                        {CorvaneMoneySemantic::spendMonthToDate, {1250, "USD", CorvaneMoneyPeriod::calendarMonth}, "x", {}},
                        false)
                 .amountText;
         },
         "$12.50", "12,50\u00a0$"},
        // ---- percentages: halves, over 100 % ----
        {"popup: $165 of $200", [&] { return q(MenuBarPopover::budgetSummary(labelInput({api("a", "A", 165)}, 200)).subtitle); },
         "82% of budget", "82% bud\u017cetu"},
        {"overview card: $165 of $200",
         [&] { return OverviewFigures::budgetCard({0, 0, 165}, 200, true, shown, {}, ProviderStore::PriceNote::none, "USD").shareText; },
         "82% of budget", "82% bud\u017cetu"},
        {"widget: $165 of $200", [&] { return widget_view::budgetAmountText(widgetEntry(165, 200)); }, "$165 \u00b7 82%",
         "165\u00a0$ \u00b7 82%"},
        {"popup: a window at 82.5 %",
         [&] { return q(MenuBarPopover::windowLine(providers[1], capsOf(providers[1]).front(), prefs, shown, kNow).percentText); },
         "82%", "82%"},
        {"providers: a window at 37.5 %",
         [&] { return provider_row::liveWindowLine(providers[0], kNow, QLocale()).value_or("").section(QStringLiteral(" \u00b7 "), 1, 1); },
         "38% used", "wykorzystano 38%"},
        {"detail sheet: a window at 82.5 %", [&] { return q(usedPercentText(0.825)); }, "82% used", "u\u017cyto 82%"},
        {"history: the latest of 37.5 %", [&] { return q(HistoryView::statistics(historySeries(3750))[0].value); },
         "38%", "38%"},
        {"today: a window at 82.5 %", [&] { return today_attention_card::percentText(8250); }, "82%", "82%"},
        // ---- reset times: today, tomorrow, in 4 days, in 9 days ----
        {"popup: today", [&] { return resetLine("a", kToday); }, "\u21ba 2h 0m \u00b7 14:00", "\u21ba 2h 0m \u00b7 14:00"},
        {"popup: tomorrow", [&] { return resetLine("a", kTomorrow); }, "\u21ba 22h 0m \u00b7 Tue 10:00",
         "\u21ba 22h 0m \u00b7 wt. 10:00"},
        {"popup: in 4 days", [&] { return resetLine("a", kInFourDays); }, "\u21ba 4d 0h \u00b7 Fri 12:00",
         "\u21ba 4d 0h \u00b7 pt. 12:00"},
        {"popup: in 9 days", [&] { return resetLine("a", kInNineDays); }, "\u21ba 9d 0h \u00b7 Wed 22 Apr 12:00",
         "\u21ba 9d 0h \u00b7 \u015br. 22 kwi 12:00"},
        {"detail sheet: today", [&] { return q(resetClockText(kToday, kNow)); }, "resets 14:00", "reset 14:00"},
        {"detail sheet: tomorrow", [&] { return q(resetClockText(kTomorrow, kNow)); }, "resets Tue 10:00",
         "reset wt. 10:00"},
        {"detail sheet: in 4 days", [&] { return q(resetClockText(kInFourDays, kNow)); }, "resets Fri 12:00",
         "reset pt. 12:00"},
        {"detail sheet: in 9 days", [&] { return q(resetClockText(kInNineDays, kNow)); }, "resets Wed 22 Apr 12:00",
         "reset \u015br. 22 kwi 12:00"},
        {"today and the notices: tomorrow",
         [&] { return q(WindowForecast::resetClockText(kTomorrow, kNow, QLocale(), QTimeZone::systemTimeZone())); },
         "Tue 10:00", "wt. 10:00"},
        {"burn rate: the runway past the reset",
         [&] {
             // The runway of 17520 s is 4 h 52 min and would end at 16:52, while the window resets
             // at 14:00. The quota therefore outlasts the window, and the text says so instead of
             // giving a time at which it runs out.
             const WindowBurnRate::Result r{.burnRatePercentPerHour = 12,
                                            .runway = 17520,
                                            .projectedExhaustionAt = kNow + std::chrono::seconds(17520),
                                            .verdict = WindowBurnRate::Verdict::comfortable,
                                            .resetAt = kToday};
             return q(r.displayText(kNow));
         },
         "12%/h \u00b7 lasts until the reset \u00b7 comfortable", "12%/h \u00b7 wystarczy do resetu \u00b7 spokojnie"},
    };
    // The same table runs twice, first under the C locale and then under Polish. The language is
    // switched before any row is evaluated, since the texts are made at the moment of the call.
    for (const bool polish : {false, true}) {
        useLocale(polish);
        // A mismatch does not stop the loop, so one run reports all differing surfaces, each with
        // its row name and locale.
        for (const auto& row : rows)
            EXPECT_EQ(row.text().toStdString(), polish ? row.polish : row.c)
                << row.what << (polish ? " (pl_PL)" : " (C)");
    }
}

}  // namespace
}  // namespace corvane::surface_texts_test
