// Provider sort orders: raw values and texts, signals from usage windows,
// the comparison chains and the list sort.
#include "shared/surfaces/ProviderSort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "shared/model/Localization.h"

namespace corvane {
namespace {

using std::chrono::seconds;
namespace order = provider_sort_order;
using Order = ProviderSortOrder;

// A fixed instant keeps every expected time and pace independent of the clock.
const Date now = dateFromSecondsSince1970(1'800'000'000);

// Usage is given as a fraction, so 0.4 means 40 percent. Arguments left out stay empty, which lets
// a test show what a missing reset or length does.
UsageState sortWindow(std::optional<double> direct, std::optional<Date> resetAt = std::nullopt,
                  std::optional<std::int64_t> length = std::nullopt) {
    UsageState state;
    state.directPercent = direct;
    state.resetAt = resetAt;
    state.limitWindowSeconds = length;
    return state;
}

Provider sortProvider(std::string slug, std::string name, std::map<std::string, UsageState> windows = {},
                  ProviderKind kind = ProviderKind::subscription) {
    ProviderInit init;
    init.kind = kind;
    init.slug = std::move(slug);
    init.displayName = std::move(name);
    init.windowStates = std::move(windows);
    return Provider(init);
}

// Sets just identity and manual place; the tests add the one measured value their order looks at.
// Without an index the signal counts as unlisted.
ProviderSortSignal signalOf(std::string id, std::string name, std::int64_t index = ProviderSortSignal::unlistedIndex) {
    ProviderSortSignal s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.manualIndex = index;
    return s;
}

std::vector<std::string> idsIn(const std::vector<ProviderSortSignal>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}

TEST(ProviderSortOrder, RawValuesTextsAndMigration) {
    // Parsing is exact: a capital letter, a leading space, an empty text or an underscore spelling
    // gives no order instead of falling back to the default.
    for (const char* refused : {"MostAtRisk", " default", "", "Default", "next_reset"})
        EXPECT_EQ(order::fromRawValue(refused), std::nullopt) << refused;
    std::vector<std::string> raws;
    for (auto o : order::allCases()) {
        raws.push_back(order::rawValue(o));
        EXPECT_EQ(order::fromRawValue(order::rawValue(o)), o);
    }
    // Compares the sequence of allCases() as well as the spelling of the raw values.
    EXPECT_EQ(raws, (std::vector<std::string>{"default", "mostAtRisk", "fastestPace", "newestChange", "nextReset"}));
    EXPECT_EQ(order::label(Order::defaultOrder, false), "My order");
    EXPECT_EQ(order::label(Order::newestChange, true), "Ostatnio zmienione użycie najpierw");
    EXPECT_EQ(order::systemImage(Order::fastestPace), "gauge.with.dots.needle.67percent");
    // Every order has a drawing of its own; none borrows the warning sign.
    std::set<std::string> symbols;
    for (auto o : order::allCases()) {
        EXPECT_NE(order::systemImage(o), "exclamationmark.triangle") << order::rawValue(o);
        symbols.insert(order::systemImage(o));
    }
    // The set drops repeats, so its size matches the number of cases only if no two orders share a
    // symbol.
    EXPECT_EQ(symbols.size(), order::allCases().size());
    // The one-argument label follows this override, while the two-argument form above is told the
    // language directly. The override outlives the test unless lifted, hence the nullopt at the
    // end.
    setPolishLanguageOverride(true);
    EXPECT_EQ(order::label(Order::nextReset), "Najbliższy reset");
    setPolishLanguageOverride(false);
    EXPECT_EQ(order::label(Order::nextReset), "Next reset");
    setPolishLanguageOverride(std::nullopt);

    // No earlier mode and the manual mode both lead to the user's own order; highest usage carries
    // over as most at risk.
    EXPECT_EQ(order::migratedDefault(std::nullopt), Order::defaultOrder);
    EXPECT_EQ(order::migratedDefault(WidgetWindowSortMode::manual), Order::defaultOrder);
    EXPECT_EQ(order::migratedDefault(WidgetWindowSortMode::highestUsage), Order::mostAtRisk);
}

TEST(ProviderSortSignal, UsableWindowsGiveRiskPaceAndNextReset) {
    // A provider without windows has no risk, pace or reset, rather than zeros, yet its manual
    // index is still passed through.
    const auto empty = sortSignal(sortProvider("a", "A"), 3, now, std::nullopt);
    EXPECT_EQ(empty.riskPercent, std::nullopt);
    EXPECT_EQ(empty.paceDelta, std::nullopt);
    EXPECT_EQ(empty.nextResetAt, std::nullopt);
    EXPECT_EQ(empty.manualIndex, 3);

    // A reset 61 s ago drops the window; 60 s ago still counts.
    const auto past = sortSignal(sortProvider("a", "A",
                                          {{"old", sortWindow(0.9, now - seconds(61))},
                                           {"edge", sortWindow(0.2, now - seconds(60))},
                                           {"later", sortWindow(0.4, now + seconds(3600))}}),
                                 0, now, now - seconds(5));
    // The 0.9 window is dropped as expired, so the risk is the larger of the remaining 0.2 and
    // 0.4.
    EXPECT_EQ(past.riskPercent, 0.4);
    // The earliest reset among the kept windows wins, even one that already lies up to 60 s in the
    // past.
    EXPECT_EQ(past.nextResetAt, now - seconds(60));
    EXPECT_EQ(past.lastChangedAt, now - seconds(5));

    // Risk is clamped to the range 0 to 1: 1.4 becomes 1.0 and, below, -0.2 becomes 0.0.
    EXPECT_EQ(sortSignal(sortProvider("a", "A", {{"x", sortWindow(1.4)}}), 0, now, std::nullopt).riskPercent, 1.0);
    EXPECT_EQ(sortSignal(sortProvider("a", "A", {{"x", sortWindow(-0.2)}}), 0, now, std::nullopt).riskPercent, 0.0);
    // A count without a percentage: for this API provider it gives a risk of 0.0, not a missing
    // one, so it sorts among providers with a known risk.
    auto uncapped = sortWindow(std::nullopt);
    uncapped.current = 5;
    EXPECT_EQ(sortSignal(sortProvider("a", "A", {{"x", uncapped}}, ProviderKind::api), 0, now, std::nullopt).riskPercent,
              0.0);

    // A five-hour window half over.
    const struct {
        double used;
        std::int64_t remaining;
        double pace;
    } paces[] = {{0.55, 9000, 0}, {0.8, 9000, 0.3}, {0.1234, 18000, 0.123}};
    // Pace is the used share minus the elapsed share of the 18000 s length. With 9000 s left, half
    // has elapsed: 0.8 - 0.5 gives 0.3, while the small lead 0.55 - 0.5 = 0.05 is reported as 0.
    // With 18000 s left nothing has elapsed, and 0.1234 is rounded to 0.123.
    for (const auto& p : paces) {
        const auto s = sortSignal(sortProvider("a", "A", {{"any", sortWindow(p.used, now + seconds(p.remaining), 18000)}}), 0,
                                  now, std::nullopt);
        ASSERT_TRUE(s.paceDelta) << p.used;
        EXPECT_DOUBLE_EQ(*s.paceDelta, p.pace) << p.used;
    }
    // No stated length and a label that names none: risk and reset, no pace.
    const auto unguessed =
        sortSignal(sortProvider("a", "A", {{"Monthly", sortWindow(0.7, now + seconds(100))}}), 0, now, std::nullopt);
    EXPECT_EQ(unguessed.riskPercent, 0.7);
    EXPECT_EQ(unguessed.paceDelta, std::nullopt);
    EXPECT_EQ(unguessed.nextResetAt, now + seconds(100));
}

TEST(ProviderSort, ChainsAndTieBreaks) {
    // The language is fixed while the chains run and released at the end, so the machine's own
    // setting cannot affect the outcome.
    setPolishLanguageOverride(false);
    auto risky = [](std::string id, std::string name, std::optional<double> risk) {
        auto s = signalOf(std::move(id), std::move(name));
        s.riskPercent = risk;
        return s;
    };
    const std::vector<ProviderSortSignal> atRisk = {risky("z", "Zeta", std::nullopt), risky("c", "Charlie", 0.5),
                                                    risky("a2", "alpha", 0.5), risky("a1", "Alpha", 0.5),
                                                    risky("y", "Yankee", std::nullopt), risky("h", "Hotel", 0.9)};
    // Hotel leads with 0.9. The three at 0.5 go by name without regard to case, since "alpha"
    // comes before "Charlie"; the two Alphas are then split by id, a1 before a2. Signals without a
    // risk come last, again by name.
    EXPECT_EQ(idsIn(ProviderSort::sort(atRisk, Order::mostAtRisk)), (std::vector<std::string>{"h", "a1", "a2", "c", "y", "z"}));

    // Newest change: undated ones by manual index, unlisted after every listed one.
    auto changed = [](std::string id, std::int64_t index, std::optional<Date> at) {
        auto s = signalOf(std::move(id), "Same", index);
        s.lastChangedAt = at;
        return s;
    };
    // All names are equal, so just the date and the manual index can decide. The entry "new" has
    // the highest listed index and still leads because of its date.
    const std::vector<ProviderSortSignal> changes = {changed("u", ProviderSortSignal::unlistedIndex, std::nullopt),
                                                     changed("m2", 2, std::nullopt), changed("m1", 1, std::nullopt),
                                                     changed("new", 9, now), changed("old", 0, now - seconds(60))};
    EXPECT_EQ(idsIn(ProviderSort::sort(changes, Order::newestChange)),
              (std::vector<std::string>{"new", "old", "m1", "m2", "u"}));

    // Next reset: equal times order by name whatever the manual index says.
    auto resetting = [](std::string id, std::string name, std::int64_t index, std::optional<Date> at) {
        auto s = signalOf(std::move(id), std::move(name), index);
        s.nextResetAt = at;
        return s;
    };
    // Bravo has the better manual index but loses to Alpha at the same reset time. The entry "n"
    // shows that a missing reset goes last whatever its name and index.
    const std::vector<ProviderSortSignal> resets = {resetting("b", "Bravo", 0, now), resetting("a", "Alpha", 1, now),
                                                    resetting("n", "Alpha", 0, std::nullopt),
                                                    resetting("s", "Zulu", 5, now - seconds(1))};
    EXPECT_EQ(idsIn(ProviderSort::sort(resets, Order::nextReset)), (std::vector<std::string>{"s", "a", "b", "n"}));

    auto paced = [](std::string id, std::optional<double> pace) {
        auto s = signalOf(std::move(id), id);
        s.paceDelta = pace;
        return s;
    };
    // A known negative pace still ranks above a missing one, so "m" at -0.2 comes before "none".
    EXPECT_EQ(idsIn(ProviderSort::sort({paced("p0", 0), paced("none", std::nullopt), paced("p3", 0.3), paced("m", -0.2)},
                                     Order::fastestPace)),
              (std::vector<std::string>{"p3", "p0", "m", "none"}));
    setPolishLanguageOverride(std::nullopt);
}

TEST(ProviderListSort, ManualOrderWithUnlistedProvidersLastByName) {
    // A listed slug that matches no provider adds nothing to the result.
    EXPECT_TRUE(ProviderListSort::sort({}, {"a"}, Order::mostAtRisk, {}, now).empty());
    const std::vector<Provider> providers = {sortProvider("zz", "beta"), sortProvider("b", "Bee"), sortProvider("a", "Aye"),
                                             sortProvider("yy", "Alpha")};
    std::vector<std::string> slugs;
    // The second "b" in the manual list neither repeats the provider nor moves it. The unlisted
    // ones follow by name, Alpha (yy) before beta (zz).
    for (const auto& p : ProviderListSort::sort(providers, {"b", "a", "b"}, Order::defaultOrder, {}, now))
        slugs.push_back(p.slug);
    EXPECT_EQ(slugs, (std::vector<std::string>{"b", "a", "yy", "zz"}));

    slugs.clear();
    // Just zz has a change date, so it leads although it is unlisted. The undated rest fall back
    // to the manual list, and the unlisted yy ends last.
    for (const auto& p : ProviderListSort::sort(providers, {"b", "a"}, Order::newestChange, {{"zz", now}}, now))
        slugs.push_back(p.slug);
    EXPECT_EQ(slugs, (std::vector<std::string>{"zz", "b", "a", "yy"}));
}

}  // namespace
}  // namespace corvane
