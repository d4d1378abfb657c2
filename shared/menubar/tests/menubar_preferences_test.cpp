// Menu-bar settings: loading with validation, write-through, pins, chips.
#include "shared/menubar/tests/menubar_test_support.h"

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using testing::MenuBarTest;
using Keys = MenuBarPreferences::Keys;

// The key constants are plain char strings, while the defaults store takes QString keys.
QString k(const char* key) { return QString::fromUtf8(key); }

// Loading from an empty suite must not store the defaults it falls back to. The reopened suite
// therefore has no keys, and no cycling change is posted.
TEST_F(MenuBarTest, FreshSuiteLoadsDefaultsAndWritesNothing) {
    auto defaults = suite();
    MenuBarPreferences prefs(defaults);
    EXPECT_EQ(prefs.displayMode(), MenuBarDisplayMode::budgetTotal);
    EXPECT_EQ(prefs.specificProviderSlug(), "claude-subscription");
    EXPECT_EQ(prefs.specificWindowLabel(), "");
    EXPECT_EQ(prefs.format(), MenuBarFormat::shortLabel);
    EXPECT_EQ(prefs.customTemplate(), "${slug} ${pct}%");
    EXPECT_TRUE(prefs.hiddenProviderSlugs().empty());
    EXPECT_FALSE(prefs.compactDotsEnabled());
    EXPECT_EQ(prefs.colorTheme(), MenuBarColorTheme::trafficLight);
    EXPECT_EQ(prefs.contentStyle(), MenuBarContentStyle::compact);
    EXPECT_TRUE(prefs.systemChips().empty());
    EXPECT_TRUE(prefs.pinnedWindows().empty());
    EXPECT_FALSE(prefs.cyclingEnabled());
    EXPECT_EQ(prefs.cyclingIntervalSec(), 10);
    EXPECT_FALSE(prefs.conditionalAutoSwitch());
    EXPECT_EQ(prefs.conditionalThreshold(), 0.8);
    EXPECT_EQ(prefs.coloringGreenUntil(), 0.5);
    EXPECT_EQ(prefs.coloringOrangeUntil(), 0.8);
    EXPECT_FALSE(prefs.globalWindowPins().has_value());
    EXPECT_TRUE(reopened().keys().isEmpty());
    EXPECT_EQ(cyclingPosts, 0);
}

TEST_F(MenuBarTest, UnknownRawTextsFallBackWithoutRewrite) {
    auto defaults = suite();
    defaults.setString(k(Keys::format), "sparkles");
    defaults.setString(k(Keys::displayMode), "nonsense");
    defaults.setString(k(Keys::colorTheme), "rainbow");
    // Zero is a stored number, not an absent one, so it must not be replaced by the default of 10
    // seconds.
    defaults.setDouble(k(Keys::cyclingIntervalSec), 0);
    MenuBarPreferences prefs(defaults);
    EXPECT_EQ(prefs.format(), MenuBarFormat::shortLabel);
    EXPECT_EQ(prefs.displayMode(), MenuBarDisplayMode::budgetTotal);
    EXPECT_EQ(prefs.colorTheme(), MenuBarColorTheme::trafficLight);
    EXPECT_EQ(prefs.cyclingIntervalSec(), 0);  // a stored 0 stays 0
    auto again = reopened();
    // The fallback lives in memory alone. The unreadable text stays in the store as it was, unlike
    // the pin and chip lists, which loading does rewrite.
    EXPECT_EQ(again.stringValue(k(Keys::format)), QString("sparkles"));
    EXPECT_EQ(again.stringValue(k(Keys::displayMode)), QString("nonsense"));
}

// The setters store their values at once, with no separate save step; the first object is gone
// before the suite is read again.
TEST_F(MenuBarTest, AssignmentsWriteThroughAndReload) {
    {
        MenuBarPreferences prefs(suite());
        prefs.setDisplayMode(MenuBarDisplayMode::mostRecentChange);
        prefs.setFormat(MenuBarFormat::customTemplate);
        prefs.setCustomTemplate("${pct}");
        prefs.setContentStyle(MenuBarContentStyle::gauge);
        prefs.setColoringGreenUntil(0.3);
        prefs.setConditionalAutoSwitch(true);
    }
    auto again = reopened();
    EXPECT_EQ(again.stringValue(k(Keys::displayMode)), QString("most_recent_change"));
    // The key is spelled out here instead of taken from Keys, so renaming the stored key, which
    // would lose saved settings, makes this test fail.
    EXPECT_EQ(again.doubleValue(k("halvorin.menubar.coloringGreen")), 0.3);
    MenuBarPreferences prefs(again);
    EXPECT_EQ(prefs.displayMode(), MenuBarDisplayMode::mostRecentChange);
    EXPECT_EQ(prefs.format(), MenuBarFormat::customTemplate);
    EXPECT_EQ(prefs.customTemplate(), "${pct}");
    EXPECT_EQ(prefs.contentStyle(), MenuBarContentStyle::gauge);
    EXPECT_EQ(prefs.coloringGreenUntil(), 0.3);
    EXPECT_TRUE(prefs.conditionalAutoSwitch());
}

TEST_F(MenuBarTest, LongStoredPinListLoadsFirstThreeAndIsRewritten) {
    auto defaults = suite();
    nlohmann::json five = nlohmann::json::array();
    // Five distinct pins, s0 to s4, show which ones survive: the first three in stored order,
    // ending with s2.
    for (int i = 0; i < 5; ++i) five.push_back({{"slug", "s" + std::to_string(i)}, {"window", "w"}});
    defaults.setData(k(Keys::pinnedWindows), QByteArray::fromStdString(five.dump()));
    MenuBarPreferences prefs(defaults);
    ASSERT_EQ(prefs.pinnedWindows().size(), 3u);
    EXPECT_EQ(prefs.pinnedWindows()[2].slug, "s2");
    // Loading writes the shortened list back, so the store holds three pins even though no setter
    // was called.
    auto stored = decodePinnedWindows(reopened().dataValue(k(Keys::pinnedWindows))->toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 3u);
}

TEST_F(MenuBarTest, OnePinWithoutTextMembersDropsTheWholeList) {
    auto defaults = suite();
    // The second entry has the number 3 where text is expected. The list is decoded as a whole, so
    // the valid first pin is lost with it.
    defaults.setData(k(Keys::pinnedWindows), R"([{"slug":"a","window":"w"},{"slug":"b","window":3}])");
    MenuBarPreferences prefs(defaults);
    EXPECT_TRUE(prefs.pinnedWindows().empty());
    EXPECT_EQ(cyclingPosts, 0);
}

// Chips are checked one by one, unlike pins: the unknown name goes, the known one stays, and the
// shortened list replaces the stored one.
TEST_F(MenuBarTest, UnknownChipIsDroppedAndTheCleanListWrittenBack) {
    auto defaults = suite();
    defaults.setStringList(k(Keys::systemChips), {"warp_drive", "budget_total_percent"});
    MenuBarPreferences prefs(defaults);
    EXPECT_EQ(prefs.systemChips(), std::vector<MenuBarSystemChip>{MenuBarSystemChip::budgetTotalPercent});
    EXPECT_EQ(reopened().stringListValue(k(Keys::systemChips)), QStringList{"budget_total_percent"});
    // The chip's stored text ends in "_chip", which sets it apart from the display mode stored as
    // "most_recent_change".
    EXPECT_EQ(menubar_system_chip::rawValue(MenuBarSystemChip::mostRecentChange), "most_recent_change_chip");
}

TEST_F(MenuBarTest, HiddenProvidersFilterVisiblePinsAndStoreSorted) {
    MenuBarPreferences prefs(suite());
    prefs.setPinnedWindows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    prefs.toggleProviderVisibility("b");
    // Hiding a provider filters the visible pins but leaves the pin list whole, so showing the
    // provider again brings its pin back in its old place.
    EXPECT_EQ(prefs.visiblePinnedWindows(), (std::vector<PinnedWindow>{{"a", "1"}, {"c", "3"}}));
    EXPECT_EQ(prefs.pinnedWindows().size(), 3u);
    prefs.toggleProviderVisibility("a");
    // "b" was hidden before "a", yet the stored list is in sorted order and does not depend on the
    // order of the toggles.
    EXPECT_EQ(reopened().stringListValue(k(Keys::hiddenProviderSlugs)), (QStringList{"a", "b"}));
    prefs.toggleProviderVisibility("b");
    EXPECT_EQ(prefs.hiddenProviderSlugs(), std::set<std::string>{"a"});
}

TEST_F(MenuBarTest, PinsCapAtThreeAndUnpinningResetsTheCycleIndex) {
    MenuBarPreferences prefs(suite());
    // Cycling has to be on first, because advanceCyclingIndex does nothing while it is off.
    prefs.setCyclingEnabled(true);
    prefs.setPinnedWindows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // Two steps over three items take the index from 0 to 2, the last position.
    prefs.advanceCyclingIndex();
    prefs.advanceCyclingIndex();
    ASSERT_EQ(prefs.cyclingIndex(), 2);
    // The count is taken after the setup, so the check below covers the refused pin alone.
    const int posts = cyclingPosts;
    prefs.togglePin("d", "4");  // full: nothing happens, nothing posted
    EXPECT_EQ(prefs.pinnedWindows().size(), 3u);
    EXPECT_EQ(cyclingPosts, posts);
    // Two pins remain, at positions 0 and 1, so the old index 2 would point past the end. It goes
    // back to 0.
    prefs.togglePin("b", "2");
    EXPECT_EQ(prefs.pinnedWindows(), (std::vector<PinnedWindow>{{"a", "1"}, {"c", "3"}}));
    EXPECT_EQ(prefs.cyclingIndex(), 0);
}

TEST_F(MenuBarTest, MovePinnedWindow) {
    MenuBarPreferences prefs(suite());
    const std::vector<PinnedWindow> abc{{"a", "1"}, {"b", "2"}, {"c", "3"}};
    prefs.setPinnedWindows(abc);
    // The target is the index the pin ends up at, not a gap to insert before. With three pins, 3
    // is out of range and the order stays; 2 puts "a" last.
    prefs.movePinnedWindow(0, 3);
    EXPECT_EQ(prefs.pinnedWindows(), abc);
    prefs.movePinnedWindow(0, 2);
    EXPECT_EQ(prefs.pinnedWindows(), (std::vector<PinnedWindow>{{"b", "2"}, {"c", "3"}, {"a", "1"}}));
}

// Switching a chip on and switching it off each post one change, which makes two.
TEST_F(MenuBarTest, ChipToggleAndGlobalPinsPostCyclingChanges) {
    MenuBarPreferences prefs(suite());
    prefs.toggleSystemChip(MenuBarSystemChip::daysLeftInMonth);
    prefs.toggleSystemChip(MenuBarSystemChip::daysLeftInMonth);
    EXPECT_TRUE(prefs.systemChips().empty());
    EXPECT_EQ(cyclingPosts, 2);
    // An empty list of global pins is not the same as none at all, so this first call is a change
    // and posts. Repeating it changes nothing and stays silent.
    prefs.updateGlobalWindowPins({});
    EXPECT_TRUE(prefs.globalWindowPins().has_value());
    EXPECT_EQ(cyclingPosts, 3);
    prefs.updateGlobalWindowPins({});
    EXPECT_EQ(cyclingPosts, 3);
}

TEST_F(MenuBarTest, CyclingCountAndAdvance) {
    MenuBarPreferences prefs(suite());
    prefs.setPinnedWindows({{"a", "1"}, {"b", "2"}});
    prefs.toggleSystemChip(MenuBarSystemChip::budgetTotalDollar);
    // Two pinned windows and one chip share a single cycle.
    EXPECT_EQ(prefs.cyclingItemCount(), 3);
    prefs.advanceCyclingIndex();  // cycling off
    EXPECT_EQ(prefs.cyclingIndex(), 0);
    prefs.setCyclingEnabled(true);
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        prefs.advanceCyclingIndex();
        steps.push_back(prefs.cyclingIndex());
    }
    // The index wraps after the last of the three items: 1, 2, back to 0, then 1.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0, 1}));
    // Once global pins exist, they are counted in place of the label's own two pins: one window
    // and one chip make 2.
    prefs.updateGlobalWindowPins({{"a", "1"}});
    EXPECT_EQ(prefs.cyclingItemCount(), 2);
}

}  // namespace
}  // namespace corvane
