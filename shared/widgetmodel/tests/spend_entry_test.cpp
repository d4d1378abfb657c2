// The timeline entry and its rows: derived values (budget share, staleness,
// upcoming resets, rotation slot), pace and sort signals of custom rows,
// their orders, and the accessory form.
#include "shared/widgetmodel/SpendEntry.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
// A fixed instant keeps the results independent of the wall clock. It is a multiple of 300 s as
// well as of 1800 s, so the slot checks below start on a boundary for both intervals.
const Date kEntryNow = dateFromSecondsSince1970(1'800'000'000);

// The id is passed twice, the second time as the row's label, so label checks can use it. Percent
// is a fraction that may lie outside 0 to 1, and length is in seconds.
CustomWindowRow spendRow(std::string id, std::optional<double> percent, std::optional<Date> resetAt = std::nullopt,
                    std::optional<std::int64_t> length = std::nullopt) {
    return CustomWindowRow(id, "p", "P", "Weekly", id, percent, resetAt, std::nullopt, length);
}

// A date left at Date{} is replaced by kEntryNow, so the epoch itself cannot be tested through
// this helper.
SpendEntry spendEntry(SpendEntry::Init init) {
    if (init.date == Date{}) init.date = kEntryNow;
    return SpendEntry(std::move(init));
}

std::vector<std::string> ids(const std::vector<CustomWindowRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

TEST(SpendEntry, InitialiserFillsTheDerivedFields) {
    const auto e = spendEntry({.budgetUSD = 50, .displayCurrency = "eur"});
    // No writtenAt was given, so it falls back to the entry's date.
    EXPECT_EQ(e.writtenAt, kEntryNow);
    EXPECT_TRUE(e.budgetMonitoringEnabled);
    EXPECT_EQ(e.displayCurrency, "EUR");
    EXPECT_FALSE(e.widgetTapURL);
    // Monitoring follows the budget when it isn't set: 50 turns it on, 0 turns it off.
    EXPECT_FALSE(spendEntry({.budgetUSD = 0}).budgetMonitoringEnabled);
    // 80 / 50 is 1.6, which is capped at 1.
    EXPECT_EQ(spendEntry({.spendUSD = 80, .budgetUSD = 50}).budgetRatio(), 1);
    EXPECT_EQ(spendEntry({.spendUSD = 25, .budgetUSD = 50}).budgetRatio(), 0.5);
    // An explicit false wins over the positive budget, so the ratio is 0 and not 0.5.
    EXPECT_EQ(spendEntry({.spendUSD = 25, .budgetUSD = 50, .budgetMonitoringEnabled = false}).budgetRatio(), 0);

    // With neither id nor short label given, make must fill both: the id from the same stable key
    // that a direct call yields, 18000 s being the 5 hours in the label.
    const auto chip = WindowChip::make("claude-subscription", "Claude", "Current session (5h)", std::nullopt,
                                       std::nullopt, 0.4, std::nullopt, std::nullopt, std::nullopt, 18000);
    EXPECT_EQ(chip.id, WidgetWindowLabelFormatter::stableKey("claude-subscription", "Current session (5h)",
                                                             std::nullopt, 18000));
    EXPECT_FALSE(chip.shortLabel.empty());
}

TEST(SpendEntry, StalenessRotationAndUpcomingResets) {
    // The threshold is no fixed multiple of the interval: 30 minutes gives three times as much, 60
    // only twice.
    EXPECT_EQ(spendEntry({.refreshIntervalMin = 30}).staleThresholdMinutes(), 90);
    EXPECT_EQ(spendEntry({.refreshIntervalMin = 60}).staleThresholdMinutes(), 120);
    // The comparison is strict: at a threshold of 90 minutes, an age of 91 is stale and exactly 90
    // is not.
    EXPECT_TRUE(spendEntry({.writtenAt = kEntryNow - 91min, .refreshIntervalMin = 30, .hasData = true}).isStale());
    EXPECT_FALSE(spendEntry({.writtenAt = kEntryNow - 90min, .refreshIntervalMin = 30, .hasData = true}).isStale());
    // Without data an entry doesn't count as stale, however old its write time.
    EXPECT_FALSE(spendEntry({.writtenAt = distantPast(), .hasData = false}).isStale());

    auto slot = [](Date date, double interval) {
        // The dereference needs rotatesWindows to be true, because an entry without it has no
        // slot.
        return *SpendEntry({.date = date, .refreshIntervalMin = interval, .rotatesWindows = true}).windowRotationSlot();
    };
    // Ten minutes at interval 5 advance one slot, not the two that five-minute slots would give,
    // so short intervals are held to a longer slot.
    EXPECT_EQ(slot(kEntryNow + 10min, 5), slot(kEntryNow, 5) + 1);
    EXPECT_EQ(slot(kEntryNow + 30min, 30), slot(kEntryNow, 30) + 1);
    EXPECT_EQ(slot(kEntryNow + 10min, 30), slot(kEntryNow, 30));  // 1'800'000'000 s is a 30-minute boundary
    EXPECT_FALSE(spendEntry({}).windowRotationSlot());

    const Date reset = kEntryNow + 2h;
    // Rows a, b and c reset within 400 ms of one another and must merge into one date. Cutting to
    // whole seconds would put c a second earlier and give two. Row d has no reset, and e's has
    // passed.
    const auto windows = spendEntry({.allWindows = {WindowChip::make("p", "P", "W", "p|w", "W", 0.5, kEntryNow + 1h)},
                                .customWindowRows = {spendRow("a", 0.1, reset), spendRow("b", 0.2, reset + 400ms),
                                                     spendRow("c", 0.3, reset - 400ms), spendRow("d", 0.4),
                                                     spendRow("e", 0.5, kEntryNow - 1s)}});
    EXPECT_EQ(windows.upcomingResetDates().size(), 1u);
    // Chip resets alone add no date here, so the single date above comes from the custom rows.
    EXPECT_TRUE(spendEntry({.allWindows = windows.allWindows}).upcomingResetDates().empty());
    // The cycle reset counts in these modes only while it lies ahead of the entry's date.
    EXPECT_TRUE(spendEntry({.mode = WidgetDisplayMode::budgetTotal, .cycleResetAt = kEntryNow - 1h}).upcomingResetDates().empty());
    EXPECT_EQ(spendEntry({.mode = WidgetDisplayMode::topProvider, .cycleResetAt = kEntryNow + 1h}).upcomingResetDates(),
              std::vector<Date>{kEntryNow + 1h});
}

TEST(CustomWindowRowOrder, PaceSignalsAndOrders) {
    namespace c = custom_window_row;
    // Half of a 10-hour window elapsed.
    EXPECT_EQ(c::paceDelta(spendRow("a", 0.75, kEntryNow + 5h, 36000), kEntryNow), 0.25);
    // 0.55 used against 0.5 elapsed is 0.05 ahead, inside the band, so it reads as exactly on
    // pace.
    EXPECT_EQ(c::paceDelta(spendRow("a", 0.55, kEntryNow + 5h, 36000), kEntryNow), 0.0);
    // The band's edges are the pace rule's: exactly 0.1 either way counts.
    EXPECT_EQ(c::paceDelta(spendRow("a", 0.6, kEntryNow + 5h, 36000), kEntryNow), 0.1);
    // In doubles 0.4 - 0.5 comes out slightly short of -0.1, and EXPECT_EQ compares exactly, so
    // paceDelta has to absorb that error both at the edge and in its result.
    EXPECT_EQ(c::paceDelta(spendRow("a", 0.4, kEntryNow + 5h, 36000), kEntryNow), -0.1);
    // The tolerance must stay finer than 0.0001: a lead of 0.0999 is still inside the band.
    EXPECT_EQ(c::paceDelta(spendRow("a", 0.5999, kEntryNow + 5h, 36000), kEntryNow), 0.0);
    // Without a length the elapsed share can't be worked out; nullopt keeps that apart from 0.0,
    // which means on pace.
    EXPECT_EQ(c::paceDelta(spendRow("a", 0.55, kEntryNow + 5h), kEntryNow), std::nullopt);
    const auto signal = c::providerSortSignal(spendRow("a", 0.55, kEntryNow + 5h), 3, kEntryNow);
    EXPECT_EQ(signal.riskPercent, 0.55);
    EXPECT_EQ(signal.nextResetAt, kEntryNow + 5h);
    EXPECT_EQ(signal.manualIndex, 3);
    // Row text isn't capped, unlike the accessory form, which shows 100% at most.
    EXPECT_EQ(c::metricText(spendRow("a", 1.25)), "125%");
    EXPECT_EQ(c::metricText(spendRow("a", std::nullopt)), "\u2014");
    EXPECT_TRUE(c::isMissing(spendRow("a", std::nullopt)));

    const std::vector<CustomWindowRow> rows = {spendRow("x", std::nullopt), spendRow("b", 0.5), spendRow("a", 0.5, kEntryNow + 1h),
                                               spendRow("c", 0.9)};
    // Rows a and b tie at 0.5, yet a goes first although b is listed earlier, so list order
    // doesn't settle ties. The row without a percent goes last.
    EXPECT_EQ(ids(WidgetWindowSelection::sortedByHighestUsage(rows)), (std::vector<std::string>{"c", "a", "b", "x"}));
    EXPECT_TRUE(WidgetWindowSelection::isHigherUsage(rows[2], rows[1]));
    const auto risk = ids(WidgetWindowSelection::sorted(rows, ProviderSortOrder::mostAtRisk, kEntryNow));
    EXPECT_EQ(risk.back(), "x");
    const std::vector<CustomWindowRow> repeated = {spendRow("a", 0.1), spendRow("a", 0.2)};
    // Default order keeps rows as given, including two that share an id.
    EXPECT_EQ(WidgetWindowSelection::sorted(repeated, ProviderSortOrder::defaultOrder, kEntryNow), repeated);
}

TEST(WidgetAccessoryPresentation, TextsRowsAndFallbacks) {
    using A = WidgetAccessoryPresentation;
    const auto surface = SurfaceKind::widgetAccessoryRectangular();
    // Privacy is decided before the data check: this entry has no data, yet the private text wins
    // and the form counts as available.
    const auto privateForm = A::make(spendEntry({.hasData = false}), true, surface);
    EXPECT_EQ(privateForm.inlineText, "Corvane \u00B7 Private");
    EXPECT_TRUE(privateForm.isPrivate && privateForm.isAvailable);
    EXPECT_EQ(A::make(spendEntry({.hasData = false}), false, surface).inlineText, "Corvane \u00B7 Open app");
    const auto none = A::make(spendEntry({.hasData = true}), false, surface);
    EXPECT_EQ(none.inlineText, "Corvane \u00B7 No limits");
    EXPECT_FALSE(none.isAvailable);

    // The highest row leads whatever the input order, and it also feeds the gauge and the inline
    // text. Values are clamped for display, 1.4 to 100% and -0.2 to 0%.
    const auto clamped = A::make(spendEntry({.customWindowRows = {spendRow("lo", -0.2), spendRow("hi", 1.4), spendRow("none", std::nullopt)},
                                        .hasData = true}),
                                 false, surface);
    ASSERT_GE(clamped.rows.size(), 2u);
    EXPECT_EQ(clamped.rows[0].percentText, "100%");
    EXPECT_EQ(clamped.rows[0].percent, 1);
    EXPECT_EQ(clamped.rows[1].percentText, "0%");
    EXPECT_EQ(clamped.gaugeValue, 1);
    EXPECT_EQ(clamped.inlineText, WidgetWindowLabelFormatter::compactAccessoryLabel("hi") + " 100%");

    // With no custom rows the chips are used. One whose reset passed 61 s ago is dropped despite
    // its higher 0.9, while one at exactly 60 s stays.
    const auto chips = A::make(spendEntry({.allWindows = {WindowChip::make("p", "P", "W", "p|old", "Old", 0.9, kEntryNow - 61s),
                                                     WindowChip::make("p", "P", "W", "p|edge", "Edge", 0.5, kEntryNow - 60s)},
                                      .hasData = true}),
                               false, surface);
    ASSERT_EQ(chips.rows.size(), 1u);
    EXPECT_EQ(chips.rows[0].id, "p|edge");

    // With neither rows nor chips, the entry's own window becomes a single row under the fixed id
    // "primary".
    const auto primary = A::make(spendEntry({.windowLabel = "Weekly", .windowPercent = 0.3, .hasData = true}), false, surface);
    ASSERT_EQ(primary.rows.size(), 1u);
    EXPECT_EQ(primary.rows[0].id, "primary");
    EXPECT_EQ(primary.rows[0].label, "Weekly");
}

}  // namespace
}  // namespace corvane
