// The widget's entries as data: the rows of the window modes (fallback with
// the pick hint, filled and dropped slots, label matching, provider list),
// the budget and window builders' figures, the timeline's dates around
// resets, the refresh interval, the placeholder (which never touches the
// user's picks), the gallery preview and the sample snapshot.
#include "shared/widgetmodel/SpendEntries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include "shared/surfaces/tests/surfaces_test_support.h"
#include "shared/widgetmodel/CustomWindowRows.h"
#include "testing/calendar_days.h"
#include "testing/english_locale.h"

namespace corvane {
namespace {

using KeyList = std::vector<std::string>;
using W = SpendSnapshot::SnapshotWindow;
using SnapProvider = SpendSnapshot::SnapshotProvider;
namespace R = CustomWindowRows;
namespace E = SpendEntries;

const Date kEntriesNow = dateFromSecondsSince1970(1'800'000'000);
// Offsets are in seconds from kEntriesNow; a negative one lies in the past.
Date spendAt(double secondsFromNow) { return dateFromSecondsSince1970(1'800'000'000 + secondsFromNow); }

// A window built without a stable id is known by its composed key, so "Daily" of provider x
// becomes "x|daily" in the expected lists below.
W spendWindow(std::string label, double percent, std::optional<double> resetIn = std::nullopt,
         std::optional<std::string> stable = std::nullopt) {
    return W({.label = std::move(label), .percent = percent,
              .resetAt = resetIn ? std::optional<Date>(spendAt(*resetIn)) : std::nullopt,
              .usageTruthStableWindowID = std::move(stable)});
}

// Price, price source and API spend are left unset unless given, so a test states just the amounts
// it is about.
SnapProvider spendProvider(std::string slug, std::string name, std::vector<W> windows, bool active = true,
           std::string kind = "subscription", std::optional<double> price = std::nullopt,
           std::optional<MonthlyPriceSource> source = std::nullopt, std::optional<double> api = std::nullopt) {
    return SnapProvider({.slug = std::move(slug), .displayName = std::move(name), .kind = std::move(kind),
              .monthlyPriceUSD = price, .monthlyPriceSource = source, .apiSpendMTD = api, .isActive = active,
              .windows = std::move(windows)});
}

// Claude with three windows, Codex with two, four more providers of one window each.
SpendSnapshot manyWindows() {
    std::vector<SnapProvider> providers{
        spendProvider("claude-subscription", "Claude",
                 {spendWindow("Current session (5h)", 0.5), spendWindow("Weekly · All models (Claude)", 0.9),
                  spendWindow("Weekly · Sonnet only", 0.1)}),
        spendProvider("chatgpt-subscription", "OpenAI", {spendWindow("Codex session (5h)", 0.7), spendWindow("Codex weekly", 0.3)})};
    // These five share one label and one percentage, so only the slug tells their windows apart.
    for (const char* slug : {"a", "b", "c", "d", "e"})
        providers.push_back(spendProvider(slug, std::string("P-") + slug, {spendWindow("Daily", 0.2)}));
    return SpendSnapshot({.writtenAt = kEntriesNow, .providers = std::move(providers)});
}

KeyList rowIds(const std::vector<CustomWindowRow>& rows) {
    KeyList out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// Chip ids follow the snapshot's order: in manyWindows() 0 to 2 are Claude's, 3 and 4 are Codex's,
// and 5 to 9 belong to providers a to e. The expected lists index into this.
KeyList chipIDs(const SpendSnapshot& s) {
    KeyList out;
    for (const auto& c : SnapshotWindowRecords::windowChips(s)) out.push_back(c.id);
    return out;
}

// Goes through the editor's look-up, which returns an entity for every key, so a key without a
// window still arrives as a pick.
std::vector<WindowOptionEntity> picks(const SpendSnapshot& s, const KeyList& keys) {
    return WindowOptionEntityQuery::entities(keys, s);
}

class SpendEntriesTest : public testing::SurfacesTest {
protected:
    WidgetCustomWindowSelectionStore store() { return WidgetCustomWindowSelectionStore(group()); }
    // Passes the chips of the same snapshot along with it; rows and chips taken from different
    // snapshots would not fit together.
    R::Rows rowsFor(const SpendSnapshot& s, const WidgetDisplayIntent& intent, bool highestUsage = false) {
        return R::customWindowRows(s, intent, store(), SnapshotWindowRecords::windowChips(s), highestUsage,
                                   ProviderSortOrder::defaultOrder, kEntriesNow);
    }
    // Raw file content, so a test can prove that nothing at all was written, not just that the
    // keys read back the same.
    QByteArray suiteBytes() {
        QFile file(group().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SpendEntriesTest, CustomWindowRowsOfTheWindowModes) {
    const auto s = manyWindows();
    const auto chips = chipIDs(s);
    // 3 + 2 + 5 windows. This has to stop the test on failure, because the cases below index chips
    // up to 9.
    ASSERT_EQ(chips.size(), 10u);

    // No selection, no picks: every window, most used first, with the hint.
    auto rows = rowsFor(s, WidgetDisplayIntent{});
    EXPECT_TRUE(rows.showsPickHint);
    ASSERT_EQ(rows.rows.size(), 10u);
    EXPECT_EQ(rows.rows[0].id, chips[1]);  // 0.9
    EXPECT_EQ(rows.rows[1].id, chips[3]);  // 0.7

    struct Case {
        const char* name;
        KeyList picked;
        KeyList expected;
    };
    // In the first case three picks give three rows: chips[4] and chips[2] are found, and the free
    // slot goes, at the end, to chips[0]. That is the first unused window in snapshot order, not
    // the most used one, which would be chips[1] at 0.9. The second case lists its picks backwards
    // to show that their order is kept, and the four windows left over are not added.
    const std::vector<Case> cases{
        // The missing pick keeps its slot for the first window not already shown.
        {"one missing pick filled", {chips[4], "claude-subscription|gone", chips[2]}, {chips[4], chips[2], chips[0]}},
        {"six picks, more windows: no fill",
         {chips[9], chips[8], chips[7], chips[6], chips[5], chips[4]},
         {chips[9], chips[8], chips[7], chips[6], chips[5], chips[4]}},
    };
    for (const auto& c : cases) {
        WidgetDisplayIntent intent;
        intent.customWindows = picks(s, c.picked);
        rows = rowsFor(s, intent);
        EXPECT_EQ(rowIds(rows.rows), c.expected) << c.name;
        EXPECT_FALSE(rows.showsPickHint) << c.name;
    }

    // A pick whose key now stands for two windows neither shows nor keeps a slot.
    const SpendSnapshot twins({.writtenAt = kEntriesNow,
                               .providers = {spendProvider("q", "Q", {spendWindow("Weekly", 0.1, {}, "q/a"),
                                                                 spendWindow("Weekly", 0.3, {}, "q/b")}),
                                             spendProvider("r", "R", {spendWindow("Daily", 0.4)})}});
    WidgetDisplayIntent intent;
    intent.customWindows = picks(twins, {"q|weekly", "r|daily"});
    // One row, not two: an ambiguous pick gives up its slot, whereas the missing pick in the cases
    // above had its slot filled.
    EXPECT_EQ(rowIds(rowsFor(twins, intent).rows), KeyList{"r|daily"});

    // Configured window: a parenthesised provider still matches; "5h session" does not.
    WidgetDisplayIntent specific;
    specific.mode = WidgetDisplayMode::specificWindow;
    specific.providerSlug = WidgetProviderOption::claude;
    specific.windowLabel = WidgetWindowOption::allModels;
    auto one = R::specificWindowRows(s, specific);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].windowLabel, "Weekly · All models (Claude)");
    // The id comes from the composed key, where this label is shortened to "weekly-all"; the label
    // itself is shown unchanged.
    EXPECT_EQ(one[0].id, "claude-subscription|weekly-all");
    specific.windowLabel = WidgetWindowOption::session5h;
    EXPECT_EQ(R::specificWindowRows(s, specific).at(0).windowLabel, "Current session (5h)");  // the first window
    specific.windowLabel = WidgetWindowOption::weekSonnet;
    EXPECT_EQ(R::specificWindowRows(s, specific).at(0).windowLabel, "Weekly · Sonnet only");
    // The window named as asked, not an earlier one whose name holds it.
    const SpendSnapshot spark({.writtenAt = kEntriesNow,
                               .providers = {spendProvider("chatgpt-subscription", "OpenAI",
                                                           {spendWindow("Codex Spark weekly", 0.1),
                                                            spendWindow("Weekly", 0.6)})}});
    specific.providerSlug = WidgetProviderOption::chatgpt;
    specific.windowLabel = WidgetWindowOption::weekly;
    // "Codex Spark weekly" comes first and contains the word, so taking the first label that
    // contains it would give the wrong window; the exact name has to win.
    EXPECT_EQ(R::specificWindowRows(spark, specific).at(0).windowLabel, "Weekly");

    // Provider list without configured providers: the first five active providers' windows.
    WidgetDisplayIntent list;
    list.mode = WidgetDisplayMode::multiProvider;
    rows = rowsFor(s, list);
    // Claude's three windows, Codex's two and one each from a, b and c make eight; d and e are the
    // sixth and seventh providers and fall outside the five.
    EXPECT_EQ(rowIds(rows.rows), KeyList(chips.begin(), chips.begin() + 8));
    EXPECT_FALSE(rows.showsPickHint);
    EXPECT_FALSE(groupStamp().exists);  // nothing was written on the way
}

TEST_F(SpendEntriesTest, BudgetAndWindowEntryFigures) {
    using S = MonthlyPriceSource;
    // Spend defaults to 40, so the remaining amounts below follow from the budget argument alone.
    auto snapshotWith = [](double budget, bool monitoring, std::vector<SnapProvider> providers, double spend = 40) {
        return SpendSnapshot({.writtenAt = kEntriesNow, .monthlySpend = spend, .monthlyBudgetUSD = budget,
                              .budgetMonitoringEnabled = monitoring, .providers = std::move(providers)});
    };
    WidgetDisplayIntent top;
    top.mode = WidgetDisplayMode::topProvider;
    WidgetDisplayIntent specific;
    specific.mode = WidgetDisplayMode::specificWindow;
    const auto plain = snapshotWith(100, true, {spendProvider("x", "X", {spendWindow("Daily", 0.2)})});
    // The entry carries the resolved mode, not the configured one: topProvider becomes the budget
    // view and specificWindow becomes the windows view.
    EXPECT_EQ(E::entry(plain, top, kEntriesNow, 30, store()).mode, WidgetDisplayMode::budgetTotal);
    EXPECT_EQ(E::entry(plain, specific, kEntriesNow, 30, store()).mode, WidgetDisplayMode::customWindows);
    // 100 - 40.
    EXPECT_EQ(E::entry(plain, top, kEntriesNow, 30, store()).budgetRemaining, 60);

    // A budget of zero turns monitoring off in the entry even though the snapshot has it on, and
    // the remainder is 0 rather than -40.
    auto zero = E::entry(snapshotWith(0, true, {}), top, kEntriesNow, 30, store());
    EXPECT_EQ(zero.budgetUSD, 0);
    EXPECT_FALSE(zero.budgetMonitoringEnabled);
    EXPECT_EQ(zero.budgetRemaining, 0);
    // 30 - 40 would be -10; the remainder stops at zero.
    EXPECT_EQ(E::entry(snapshotWith(30, true, {}), top, kEntriesNow, 30, store()).budgetRemaining, 0);  // overspent

    // An unknown subscription price counts nothing; it flags only while active.
    const auto unknownActive = snapshotWith(
        0, false, {spendProvider("s", "S", {}, true, "subscription", 50, S::unknown, 3),
                   spendProvider("t", "T", {}, true, "subscription", 20, S::catalogEstimate)});
    auto e = E::entry(unknownActive, top, kEntriesNow, 30, store());
    EXPECT_TRUE(e.hasUnknownSubscriptionPrice);
    // Only T's catalogue estimate of 20 counts; S's 50 has an unknown source and is left out,
    // though its API spend of 3 still goes into the API total.
    EXPECT_EQ(e.subscriptionsMonthly, 20);
    EXPECT_EQ(e.apiSpendMTD, 3);
    const auto unknownInactive =
        snapshotWith(0, false, {spendProvider("s", "S", {}, false, "subscription", 50, S::unknown, 3)});
    e = E::entry(unknownInactive, top, kEntriesNow, 30, store());
    EXPECT_FALSE(e.hasUnknownSubscriptionPrice);
    // The inactive provider's API spend stays in the total, but the provider itself appears
    // neither as the top one nor in the list.
    EXPECT_EQ(e.apiSpendMTD, 3);
    EXPECT_FALSE(e.topProviderName);
    EXPECT_TRUE(e.topProviders.empty());

    // Equal costs: the earlier provider is the top one and leads the list.
    const auto equal = snapshotWith(0, false, {spendProvider("a", "A", {}, true, "api", {}, {}, 5),
                                               spendProvider("b", "B", {}, true, "api", {}, {}, 9),
                                               spendProvider("c", "C", {}, true, "api", {}, {}, 9)});
    e = E::entry(equal, top, kEntriesNow, 30, store());
    EXPECT_EQ(e.topProviderName, "B");
    EXPECT_EQ(e.topProviderAmount, 9);
    ASSERT_EQ(e.topProviders.size(), 3u);
    EXPECT_EQ(e.topProviders[0].provider, "B");
    EXPECT_EQ(e.topProviders[1].provider, "C");
    EXPECT_EQ(e.confidenceMix.at(Confidence::official), 3);

    // Window entry: a reset 61 s back drops the figure, 60 s keeps it, 1.2 shows as 1.
    const auto windows = snapshotWith(0, false, {spendProvider("x", "X", {spendWindow("Daily", 1.2, -60), spendWindow("Weekly", 0.5, -61)})});
    e = E::entry(windows, WidgetDisplayIntent{}, kEntriesNow, 30, store());
    // Both rows stay: the window whose reset is too far back loses its percentage, not its place.
    ASSERT_EQ(e.customWindowRows.size(), 2u);
    EXPECT_EQ(e.customWindowRows[0].percent, 1.0);
    EXPECT_FALSE(e.customWindowRows[1].percent);
    EXPECT_EQ(e.windowPercent, 1.0);
    EXPECT_EQ(e.widgetTapURL, WidgetDisplayIntent{}.tapURL());

    // The fallback snapshot in every mode: no data.
    for (auto mode : widget_option::allCases<WidgetDisplayMode>()) {
        WidgetDisplayIntent intent;
        intent.mode = mode;
        EXPECT_FALSE(E::entry(SpendSnapshot::fallback(), intent, kEntriesNow, 30, store()).hasData);
    }
}

// The budget cycle over the calendar table: the days after today in the
// local month, and the next local midnight of the 1st, across a leap day
// and both of Warsaw's clock changes.
TEST_F(SpendEntriesTest, TheBudgetCycleOnEveryDayOfTheCalendarTable) {
    const auto snapshot = SpendSnapshot({.writtenAt = kEntriesNow, .monthlySpend = 40, .monthlyBudgetUSD = 100,
                                         .budgetMonitoringEnabled = true});
    WidgetDisplayIntent budget;
    budget.mode = WidgetDisplayMode::budgetTotal;
    for (const auto& day : testing::calendarDays()) {
        // Has to come before the calls below: the cycle is worked out in the process's local zone,
        // so the same instant can fall on another day or in another month.
        testing::ProcessTimeZone zone(day.zone);
        const Date at = day.instant();
        EXPECT_EQ(E::daysLeftInCycle(at), day.daysLeft) << day.name;
        const auto entry = E::entry(snapshot, budget, at, 30, store());
        EXPECT_EQ(entry.daysLeftInCycle, day.daysLeft) << day.name;
        // Without a reset date, value_or falls back to the day itself. That day lies in the
        // current month, so the check against the 1st of the next month fails plainly instead of
        // reading an empty optional.
        const QDateTime reset =
            QDateTime::fromSecsSinceEpoch(qint64(secondsSince1970(entry.cycleResetAt.value_or(at))), QTimeZone(day.zone));
        // The first ten characters of the local text are its ISO date, such as 2024-02-29.
        const QDate today = QDate::fromString(QString::fromLatin1(day.local).left(10), Qt::ISODate);
        // Starts from the 1st before adding a month, so a short month cannot clip the day: 31
        // January leads to 1 February. December runs over into the next year.
        EXPECT_EQ(reset.date(), QDate(today.year(), today.month(), 1).addMonths(1)) << day.name;
        EXPECT_EQ(reset.time(), QTime(0, 0)) << day.name;
    }
}

TEST_F(SpendEntriesTest, TimelineDatesAroundResets) {
    // Rounded to whole seconds from kEntriesNow, so the lists below can be written as plain
    // numbers; an entry at 1860.4 s reads as 1860.
    auto offsets = [](const std::vector<SpendEntry>& entries) {
        std::vector<long long> out;
        for (const auto& e : entries) out.push_back(std::llround(secondsSince1970(e.date) - 1'800'000'000));
        return out;
    };
    auto withReset = [](double resetIn) {
        return SpendSnapshot({.writtenAt = kEntriesNow, .providers = {spendProvider("x", "X", {spendWindow("Daily", 0.2, resetIn)})}});
    };
    // Thirteen dates from 0 to 7200 s, two hours in steps of ten minutes.
    std::vector<long long> grid;
    for (int i = 0; i <= 12; ++i) grid.push_back(i * 600);

    // An interval of 5 is taken as 10: 13 entries ten minutes apart, each saying 10.
    const auto plain = E::timelineEntries(SpendSnapshot::fallback(), {}, kEntriesNow, 5, store());
    EXPECT_EQ(offsets(plain), grid);
    EXPECT_EQ(plain.back().refreshIntervalMin, 10);
    EXPECT_FALSE(plain.front().hasData);
    // Steps of 45 minutes do not divide two hours evenly, so the last entry lies past it: 3 × 2700
    // = 8100.
    EXPECT_EQ(offsets(E::timelineEntries(SpendSnapshot::fallback(), {}, kEntriesNow, 45, store())),
              (std::vector<long long>{0, 2700, 5400, 8100}));

    struct Case {
        const char* name;
        double resetIn;
        std::vector<long long> extra;
    };
    // A reset inside the timeline adds three dates: the reset itself, 60 s later, when the figure
    // still shows, and 61 s later, when it is gone. For 1900 that is 1900, 1960 and 1961. A reset
    // eight days away is beyond the last entry and adds none. At 1800.4 the reset falls in the
    // same second as the grid's 1800 and gets no second entry, so just 1860 and 1861 are new.
    const std::vector<Case> cases{
        {"reset in about 30 min", 1900, {1900, 1960, 1961}},
        {"reset eight days away", 8 * 86400.0, {}},
        {"reset on a grid date's second", 1800.4, {1860, 1861}},
    };
    for (const auto& c : cases) {
        // Extra dates are merged into the grid and sorted, because the entries have to come in
        // date order.
        auto expected = grid;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        std::sort(expected.begin(), expected.end());
        const auto entries = E::timelineEntries(withReset(c.resetIn), {}, kEntriesNow, 10, store());
        EXPECT_EQ(offsets(entries), expected) << c.name;
        EXPECT_TRUE(entries.front().hasData) << c.name;
    }
    // Each entry is built at its own date: past the reset's minute the figure is gone.
    const auto entries = E::timelineEntries(withReset(1900), {}, kEntriesNow, 10, store());
    // The figure is present in the entry at 1960 and absent in the one at 1961. Without that extra
    // entry the old figure would stay up until the next grid date, 2400.
    for (const auto& e : entries)
        EXPECT_EQ(e.customWindowRows.at(0).percent.has_value(), secondsSince1970(e.date) - secondsSince1970(spendAt(1900)) <= 60);
}

TEST_F(SpendEntriesTest, RefreshIntervalPlaceholderAndPreview) {
    auto suite = group();
    const QString key = SpendSnapshot::widgetRefreshIntervalDefaultsKey;
    EXPECT_EQ(E::resolvedWidgetRefreshIntervalMin(std::nullopt), 30);
    EXPECT_EQ(E::resolvedWidgetRefreshIntervalMin(suite), 30);  // missing
    // Zero, a negative number and text that is no number all give the default of 30; 12.5 is taken
    // as it stands, fraction included.
    for (auto [stored, expected] : std::vector<std::pair<QVariant, double>>{
             {0.0, 30}, {-4.0, 30}, {12.5, 12.5}, {QString("soon"), 30}}) {
        suite.setValue(key, stored);
        EXPECT_EQ(E::resolvedWidgetRefreshIntervalMin(suite), expected) << stored.toString().toStdString();
    }
    EXPECT_FALSE(E::hasPairedMacForWidget(suite));
    EXPECT_FALSE(E::hasPairedMacForWidget(std::nullopt));

    const auto placeholder = E::fallbackEntry(suite, kEntriesNow);
    EXPECT_FALSE(placeholder.hasData);
    EXPECT_EQ(placeholder.mode, WidgetDisplayMode::customWindows);
    EXPECT_EQ(placeholder.spendUSD, 0);
    EXPECT_EQ(placeholder.displayCurrency, "USD");
    // The suite still holds "soon" from the last pass of the loop above, so this is the default
    // again.
    EXPECT_EQ(placeholder.refreshIntervalMin, 30);

    // Placeholders never reconcile the user's picks: not over three days of requests.
    store().saveKeys({"claude-subscription|session-5h", "chatgpt-subscription|codex-weekly"});
    // The comparison reads the file, so the saved picks have to be written out before the first
    // bytes are taken.
    suite.sync();
    const QByteArray before = suiteBytes();
    // Hours 0 to 71 go well past the 48 hours after which reconciling would drop a missing key, so
    // a placeholder that reconciled would change the file.
    for (int hour = 0; hour < 72; ++hour) E::fallbackEntry(suite, spendAt(hour * 3600.0));
    EXPECT_EQ(suiteBytes(), before);

    // The gallery preview: the placeholder without data, else the windows mode.
    WidgetDisplayIntent intent;
    intent.mode = WidgetDisplayMode::budgetTotal;
    EXPECT_FALSE(E::galleryPreviewEntry(intent, SpendSnapshot::fallback(), suite, kEntriesNow).hasData);
    // Set again because galleryPreviewEntry can change the intent it is given, as the last two
    // checks show.
    intent.mode = WidgetDisplayMode::budgetTotal;
    intent.customWindows = std::vector{WindowOptionEntity::fallback("x|daily")};
    const auto preview = E::galleryPreviewEntry(intent, E::demoSnapshot(kEntriesNow, true), suite, kEntriesNow);
    EXPECT_TRUE(preview.hasData);
    EXPECT_EQ(preview.mode, WidgetDisplayMode::customWindows);
    // The intent was changed in place: the mode is now the windows one and the picks are gone, so
    // "x|daily", which the sample need not contain, does not shape the preview.
    EXPECT_EQ(intent.mode, WidgetDisplayMode::customWindows);
    EXPECT_FALSE(intent.customWindows);
}

TEST_F(SpendEntriesTest, SampleSnapshotFigures) {
    // The second argument decides whether the sample has budget monitoring on; the last check of
    // this test covers the other value.
    const auto sample = E::demoSnapshot(kEntriesNow, true);
    WidgetDisplayIntent budget;
    budget.mode = WidgetDisplayMode::budgetTotal;
    const auto e = E::entry(sample, budget, kEntriesNow, 30, store());
    std::vector<double> costs;
    for (const auto& p : sample.providers()) {
        // Recomputes each provider's cost apart from the entry builder: API spend plus extra
        // usage, plus the monthly price unless its source is unknown.
        double cost = p.apiSpendMTD().value_or(0) + p.extraUsageSpentMTD().value_or(0);
        if (p.monthlyPriceSource() != MonthlyPriceSource::unknown) cost += p.monthlyPriceUSD().value_or(0);
        costs.push_back(cost);
    }
    // The four costs add up to 138.4, the sample's monthly spend.
    EXPECT_EQ(costs, (std::vector<double>{104.2, 20, 12.43, 1.77}));
    // There are four providers but the list holds three, so the cheapest, at 1.77, is left out.
    ASSERT_EQ(e.topProviders.size(), 3u);
    EXPECT_DOUBLE_EQ(*e.topProviders[0].costUSD, 104.2);
    EXPECT_DOUBLE_EQ(*e.topProviders[2].costUSD, 12.43);
    EXPECT_EQ(e.subscriptionsMonthly, 120);
    // API spend and the subscriptions' extra usage beside the prices: the
    // two parts the widget names add up to the month's spend.
    EXPECT_DOUBLE_EQ(e.apiSpendMTD, 18.4);
    EXPECT_DOUBLE_EQ(e.apiSpendMTD + e.subscriptionsMonthly, e.spendUSD);
    EXPECT_EQ(e.topProviderName, "Claude");
    EXPECT_DOUBLE_EQ(*e.topProviderAmount, 104.2);
    EXPECT_EQ(e.spendUSD, 138.4);
    EXPECT_EQ(e.budgetRemaining, 300 - 138.4);
    // Ten minutes past its reset, far more than the 60 s for which a figure is kept, so this
    // window shows none.
    EXPECT_EQ(sample.providers()[3].windows()[0].resetAt(), spendAt(-600));
    EXPECT_FALSE(E::demoSnapshot(kEntriesNow, false).budgetMonitoringEnabled());
}

TEST_F(SpendEntriesTest, LatestChangeAndProviderListRows) {
    // The texts compared below contain formatted amounts such as "$12.43", which depend on the
    // default locale, so it is held for the whole test.
    const testing::ScopedEnglishLocale english;
    const auto sample = E::demoSnapshot(kEntriesNow, true);
    // The change's own figure, not the window's current one.
    const auto changed = R::mostRecentChangeRows(sample);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].id, "claude-subscription|session-5h");
    EXPECT_EQ(changed[0].percent, 0.73);
    // 8100 s is two and a quarter hours.
    EXPECT_EQ(changed[0].resetAt, kEntriesNow + std::chrono::seconds(8100));
    // A change of an inactive provider: every window, no hint.
    const SpendSnapshot inactive({.writtenAt = kEntriesNow,
                                  .providers = {spendProvider("claude-subscription", "Claude", {spendWindow("Weekly", 0.2)}, false),
                                                spendProvider("x", "X", {spendWindow("Daily", 0.4), spendWindow("Weekly", 0.1)})},
                                  .mostRecentChange = SpendSnapshot::SnapshotChange(
                                      {.slug = "claude-subscription", .window = "Weekly", .currentPct = 0.2})});
    WidgetDisplayIntent latest;
    latest.mode = WidgetDisplayMode::mostRecentChange;
    const auto rows = rowsFor(inactive, latest);
    // Not only is the change ignored: the inactive provider's own window is missing from the
    // fallback list too.
    EXPECT_EQ(rowIds(rows.rows), (KeyList{"x|daily", "x|weekly"}));
    EXPECT_FALSE(rows.showsPickHint);

    // Provider list: session figures for subscriptions, month-to-date spend for API accounts.
    WidgetDisplayIntent list;
    list.mode = WidgetDisplayMode::multiProvider;
    // The metric is left at its default here, and the rows then differ by kind of account: a
    // percentage with a progress value for a subscription, an amount without one for an API
    // account.
    const auto e = E::entry(sample, list, kEntriesNow, 30, store());
    ASSERT_EQ(e.multiProviderRows.size(), 4u);
    EXPECT_EQ(e.multiProviderRows[0].metricText, "73%");
    EXPECT_EQ(e.multiProviderRows[0].progress, 0.73);
    EXPECT_EQ(e.multiProviderRows[0].subtitle, "Current session (5h)");
    EXPECT_EQ(e.multiProviderRows[2].metricText, "$12.43 MTD");
    EXPECT_EQ(e.multiProviderRows[2].subtitle, "API");
    EXPECT_FALSE(e.multiProviderRows[2].progress);
    // Picked in the reverse of the sample's order, to show that the rows follow the picks.
    list.multiProviders = std::vector{WidgetProviderOption::gemini, WidgetProviderOption::claude};
    list.multiMetric = WidgetMultiMetric::sessionPercent;
    const auto chosen = E::entry(sample, list, kEntriesNow, 30, store()).multiProviderRows;
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].providerSlug, "gemini-api");  // the older option names the API account
    EXPECT_EQ(chosen[0].metricText, "Awaiting refresh");  // its daily quota reset ten minutes ago
    EXPECT_EQ(chosen[1].providerSlug, "claude-subscription");
}

TEST_F(SpendEntriesTest, ProviderListAmountsAreWrittenInTheSnapshotsCurrencyWithoutConvertingAgain) {
    // Every amount of a snapshot is already in its display currency.
    const QLocale previous;
    // Polish puts a decimal comma in amounts and the currency sign after them. The default locale
    // is shared by the whole process; `previous` was built before this line and so holds the old
    // one.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    const SpendSnapshot polish(
        {.writtenAt = kEntriesNow,
         .monthlySpend = 197.5,
         .monthlyBudgetUSD = 395,
         .displayCurrency = "pln",
         .budgetMonitoringEnabled = true,
         .providers = {SnapProvider({.slug = "claude-subscription", .displayName = "Claude", .kind = "subscription",
                          .monthlyPriceUSD = 395, .monthlyPriceSource = MonthlyPriceSource::userConfirmed,
                          .extraUsageSpentMTD = 197.5, .isActive = true, .windows = {spendWindow("Weekly", 0.5)}}),
                       spendProvider("openai-api", "OpenAI API", {}, true, "api", std::nullopt, std::nullopt, 197.5)}});
    struct Case {
        WidgetMultiMetric metric;
        std::vector<std::string> texts;  // converted again from dollars they would read 1560, 780,13 and 2340,38
    };
    // The rows are Claude, then the OpenAI account. Extra usage is not part of the API metric, so
    // Claude reads 0 there, but it does count in the combined one: 395 + 197.5 = 592.5. An account
    // without a price reads 0, whole amounts have no decimals, and a no-break space precedes the
    // sign.
    const std::vector<Case> cases{
        {WidgetMultiMetric::monthlyPriceUSD, {"395\u00a0zł/mo", "0\u00a0zł/mo"}},
        {WidgetMultiMetric::apiSpendMTD, {"0\u00a0zł MTD", "197,50\u00a0zł MTD"}},
        {WidgetMultiMetric::combinedDollar, {"592,50\u00a0zł", "197,50\u00a0zł"}},
    };
    for (const auto& c : cases) {
        WidgetDisplayIntent list;
        list.mode = WidgetDisplayMode::multiProvider;
        list.multiMetric = c.metric;
        const auto e = E::entry(polish, list, kEntriesNow, 30, store());
        // The snapshot was given "pln"; the entry has the code in capitals.
        EXPECT_EQ(e.displayCurrency, "PLN");
        std::vector<std::string> texts;
        for (const auto& row : e.multiProviderRows) texts.push_back(row.metricText);
        EXPECT_EQ(texts, c.texts) << int(c.metric);
    }
    // The budget figures reach the entry as the snapshot holds them.
    WidgetDisplayIntent budget;
    budget.mode = WidgetDisplayMode::budgetTotal;
    const auto e = E::entry(polish, budget, kEntriesNow, 30, store());
    // Despite the USD in their names, these fields hold złoty here, and the remainder is a plain
    // 395 - 197.5.
    EXPECT_EQ(e.spendUSD, 197.5);
    EXPECT_EQ(e.budgetUSD, 395);
    EXPECT_EQ(e.budgetRemaining, 197.5);
    // Failed EXPECT checks do not leave the test, so the locale is put back even after a mismatch;
    // otherwise later tests would format amounts the Polish way.
    QLocale::setDefault(previous);
}

}  // namespace
}  // namespace corvane
