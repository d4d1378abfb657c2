// Change tracking after a refresh and the conditional label switch.
#include "shared/menubar/tests/menubar_test_support.h"

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using testing::MenuBarTest;
using Keys = MenuBarPreferences::Keys;
using namespace std::chrono_literals;

// The fractions go in as directPercent, so recordRefresh sees exactly the figures a test names,
// under keys of the form "slug|label". The window labels come from a map, so one label cannot
// appear twice in a provider.
Provider subscription(const std::string& slug, std::map<std::string, double> windows, bool enabled = true) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = slug;
    init.displayName = slug;
    init.enabled = enabled;
    for (const auto& [label, fraction] : windows) {
        UsageState state;
        state.directPercent = fraction;
        init.windowStates[label] = state;
    }
    return Provider(init);
}

// Carries no windows. Its month-to-date spend is tracked as if it were a window with the reserved
// label "__api_spend_mtd", so slug "x" appears under "x|__api_spend_mtd".
Provider api(const std::string& slug, std::optional<double> spend) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = slug;
    init.apiSpendMTD = spend;
    return Provider(init);
}

// Both moments fall on whole seconds. That matters for the restart test, where a change time is
// compared for equality after storage has dropped its fraction.
const Date t0 = dateFromSecondsSince1970(1'767'000'000);
const Date t1 = t0 + 1h;

// A change needs an earlier reading to compare with. The first refresh therefore sets the baseline
// and leaves both the change times and the latest move empty.
TEST_F(MenuBarTest, FirstRefreshFillsValuesButRecordsNoChange) {
    MenuBarPreferences prefs(suite());
    prefs.recordRefresh({subscription("claude", {{"5h", 0.4}}), api("openai-api", 12.5)}, t0);
    // Comparing the whole map also proves that the spend stays out of the percents; it is found in
    // usageValues alone.
    EXPECT_EQ(prefs.previousPercents(), (std::map<std::string, double>{{"claude|5h", 0.4}}));
    EXPECT_EQ(prefs.usageValues().at("openai-api|__api_spend_mtd"), 12.5);
    EXPECT_TRUE(prefs.usageChangedAt().empty());
    EXPECT_FALSE(prefs.mostRecentlyChanged());
}

// The size of a move decides, not its direction: "a" falls by 0.8 and "b" rises by 0.4, so "a"
// wins and the delta keeps its minus sign.
TEST_F(MenuBarTest, LargestMoveWinsAndIsKeptWhenNothingMoves) {
    MenuBarPreferences prefs(suite());
    prefs.recordRefresh({subscription("a", {{"w", 0.9}}), subscription("b", {{"w", 0.2}})}, t0);
    prefs.recordRefresh({subscription("a", {{"w", 0.1}}), subscription("b", {{"w", 0.6}})}, t1);
    ASSERT_TRUE(prefs.mostRecentlyChanged());
    EXPECT_EQ(prefs.mostRecentlyChanged()->slug, "a");
    // 0.1 - 0.9 is not exact in binary floating point, hence the tolerance.
    EXPECT_NEAR(prefs.mostRecentlyChanged()->deltaPct, -0.8, 1e-12);
    // Both windows get a change time, although just one of them becomes the most recent change.
    EXPECT_EQ(prefs.usageChangedAt().at("a|w"), t1);
    EXPECT_EQ(prefs.usageChangedAt().at("b|w"), t1);
    // The same figures an hour later must neither clear the winner nor push its change time
    // forward from t1.
    prefs.recordRefresh({subscription("a", {{"w", 0.1}}), subscription("b", {{"w", 0.6}})}, t1 + 1h);
    EXPECT_EQ(prefs.mostRecentlyChanged()->slug, "a");
    EXPECT_EQ(prefs.usageChangedAt().at("a|w"), t1);
}

TEST_F(MenuBarTest, FractionsAreClampedAndNaNReadsAsZero) {
    MenuBarPreferences prefs(suite());
    prefs.recordRefresh({subscription("a", {{"hi", 1.3}, {"lo", -0.2},
                                            {"nan", std::numeric_limits<double>::quiet_NaN()}})},
                        t0);
    // Stored percents stay within 0 and 1: 1.3 becomes 1 and -0.2 becomes 0. NaN needs its own
    // handling because it compares false with both bounds.
    EXPECT_EQ(prefs.previousPercents().at("a|hi"), 1);
    EXPECT_EQ(prefs.previousPercents().at("a|lo"), 0);
    EXPECT_EQ(prefs.previousPercents().at("a|nan"), 0);
}

TEST_F(MenuBarTest, SpendChangesUseAToleranceAndDisabledProvidersDropOut) {
    MenuBarPreferences prefs(suite());
    prefs.recordRefresh({api("x", 12.5), subscription("s", {{"w", 0.5}})}, t0);
    // The spend differs by 0.0000005, which counts as no change. Window "s|w" does move here and
    // gains a change time, so its absence after the next refresh means that it was removed.
    prefs.recordRefresh({api("x", 12.5000005), subscription("s", {{"w", 0.6}})}, t1);
    EXPECT_FALSE(prefs.usageChangedAt().count("x|__api_spend_mtd"));
    // A difference of 0.01 is beyond the tolerance. The disabled provider keeps its figure of 0.6,
    // so it is the disabling that drops its entries.
    prefs.recordRefresh({api("x", 12.51), subscription("s", {{"w", 0.6}}, false)}, t1 + 1h);
    EXPECT_EQ(prefs.usageChangedAt().at("x|__api_spend_mtd"), t1 + 1h);
    EXPECT_FALSE(prefs.usageChangedAt().count("s|w"));
    EXPECT_FALSE(prefs.previousPercents().count("s|w"));
}

// The inner scope destroys the first object before the second one reads the suite, so the values
// checked at the end come from storage and not from memory.
TEST_F(MenuBarTest, TrackingSurvivesARestartWithWholeSecondTimes) {
    {
        MenuBarPreferences prefs(suite());
        prefs.recordRefresh({subscription("a", {{"w", 0.4}})}, t0);
        // The extra 250 ms are lost when the time is stored, so it reads back as exactly t1.
        prefs.recordRefresh({subscription("a", {{"w", 0.55}})}, t1 + 250ms);
    }
    MenuBarPreferences prefs(reopened());
    EXPECT_EQ(prefs.previousPercents().at("a|w"), 0.55);
    EXPECT_EQ(prefs.usageChangedAt().at("a|w"), t1);
    EXPECT_FALSE(prefs.mostRecentlyChanged());  // not stored
}

// The maps mirror the providers of the latest refresh, while the last move outlives them. Two
// refreshes come first so that there is a change time to lose and a move to keep.
TEST_F(MenuBarTest, EmptyRefreshEmptiesTheMapsButKeepsTheLastMove) {
    MenuBarPreferences prefs(suite());
    prefs.recordRefresh({subscription("a", {{"w", 0.4}})}, t0);
    prefs.recordRefresh({subscription("a", {{"w", 0.5}})}, t1);
    prefs.recordRefresh({}, t1 + 1h);
    EXPECT_TRUE(prefs.previousPercents().empty());
    EXPECT_TRUE(prefs.usageValues().empty());
    EXPECT_TRUE(prefs.usageChangedAt().empty());
    EXPECT_TRUE(prefs.mostRecentlyChanged());
}

// The subscription and the API provider share the slug "a", so their changes fall under one entry.
// The window moved at t1 and the spend an hour later; the later time wins.
TEST_F(MenuBarTest, RecentChangeDatesPerProvider) {
    MenuBarPreferences prefs(suite());
    prefs.recordRefresh({subscription("a", {{"w", 0.4}}), api("a", 1)}, t0);
    prefs.recordRefresh({subscription("a", {{"w", 0.5}}), api("a", 1)}, t1);
    prefs.recordRefresh({subscription("a", {{"w", 0.5}}), api("a", 2)}, t1 + 1h);
    const auto dates = prefs.recentUsageChangeDatesByProvider();
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates.at("a"), t1 + 1h);
}

TEST_F(MenuBarTest, ConditionalSwitchPicksTheHighestQualifyingWindow) {
    struct Case {
        const char* name;
        bool on;
        std::vector<Provider> providers;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    // This provider has a window at 0.99, well over the threshold, so its kind and not its figure
    // is what keeps it from qualifying.
    ProviderInit apiInit;
    apiInit.kind = ProviderKind::api;
    apiInit.slug = "api";
    UsageState high;
    high.directPercent = 0.99;
    apiInit.windowStates["w"] = high;
    // The threshold is the default 0.8 and is inclusive: 0.8 switches, 0.79 does not. With two
    // windows over it, the higher fraction wins, here 0.95 over 0.8.
    const std::vector<Case> cases = {
        {"two qualify", true, {subscription("a", {{"x", 0.8}}), subscription("b", {{"y", 0.95}})},
         std::pair<std::string, std::string>{"b", "y"}},
        {"threshold itself qualifies", true, {subscription("a", {{"x", 0.8}})},
         std::pair<std::string, std::string>{"a", "x"}},
        {"below", true, {subscription("a", {{"x", 0.79}})}, std::nullopt},
        {"disabled and api never qualify", true, {subscription("a", {{"x", 0.99}}, false), Provider(apiInit)},
         std::nullopt},
        {"switch off", false, {subscription("a", {{"x", 0.99}})}, std::nullopt},
    };
    for (const auto& c : cases) {
        MenuBarPreferences prefs(suite());
        // The starting state is set in each round, so a switch made by an earlier case cannot leak
        // into the next one.
        prefs.setDisplayMode(MenuBarDisplayMode::budgetTotal);
        prefs.setSpecificProviderSlug("claude-subscription");
        prefs.setSpecificWindowLabel("");
        prefs.setConditionalAutoSwitch(c.on);
        prefs.applyConditionalSwitch(c.providers);
        if (c.expected) {
            EXPECT_EQ(prefs.displayMode(), MenuBarDisplayMode::specificWindow) << c.name;
            EXPECT_EQ(prefs.specificProviderSlug(), c.expected->first) << c.name;
            EXPECT_EQ(prefs.specificWindowLabel(), c.expected->second) << c.name;
            // The switch must reach the store as well as the object in memory, so the label is
            // read again through a reopened suite.
            EXPECT_EQ(reopened().stringValue(QString::fromUtf8(Keys::specificWindowLabel)),
                      QString::fromStdString(c.expected->second))
                << c.name;
        } else {
            EXPECT_EQ(prefs.displayMode(), MenuBarDisplayMode::budgetTotal) << c.name;
        }
    }
}

}  // namespace
}  // namespace corvane
