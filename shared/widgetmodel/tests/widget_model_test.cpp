// The widget's sort mode raw values and the picked-window list's rule.
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"
#include "shared/widgetmodel/WidgetWindowSortMode.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using KeyList = std::vector<std::string>;

// The two readers differ on bad input: fromRawValue reports it as nullopt, while
// fromRawDefaultsValue turns a missing or unknown string into manual.
TEST(WidgetWindowSortMode, RawValuesAreExactAndStoredValuesAlwaysGiveAMode) {
    namespace m = widget_window_sort_mode;
    EXPECT_EQ(m::fromRawValue("manual"), WidgetWindowSortMode::manual);
    EXPECT_EQ(m::fromRawValue("highest_usage"), WidgetWindowSortMode::highestUsage);
    // The stored spelling is snake case and matched letter for letter, so neither other capitals
    // nor the enumerator's own name will do.
    EXPECT_EQ(m::fromRawValue("Highest_Usage"), std::nullopt);
    EXPECT_EQ(m::fromRawValue("highestUsage"), std::nullopt);
    EXPECT_EQ(m::fromRawDefaultsValue(std::nullopt), WidgetWindowSortMode::manual);
    EXPECT_EQ(m::fromRawDefaultsValue("HIGHEST_USAGE"), WidgetWindowSortMode::manual);
    EXPECT_EQ(m::fromRawDefaultsValue("highest_usage"), WidgetWindowSortMode::highestUsage);
    for (auto mode : m::allCases()) EXPECT_EQ(m::fromRawValue(m::rawValue(mode)), mode);
    EXPECT_EQ(m::label(WidgetWindowSortMode::highestUsage), "Highest usage first");
}

TEST(WidgetCustomWindowSelectionStore, NormalizedKeysTrimDropAndCap) {
    const KeyList input = {" claude|weekly ", "claude|weekly", "", "\t\n", "codex|session-5h\n", "a", "b", "c", "d", "e"};
    using S = WidgetCustomWindowSelectionStore;
    // Of the ten entries, the first two trim to one key and the two blank ones drop out. Seven
    // keys remain in their first order, and the limit of 6 cuts "e".
    EXPECT_EQ(S::normalizedKeys(input, 6), (KeyList{"claude|weekly", "codex|session-5h", "a", "b", "c", "d"}));
    EXPECT_EQ(S::normalizedKeys(input, 1), (KeyList{"claude|weekly"}));
    EXPECT_TRUE(S::normalizedKeys(input, 0).empty());
    // A negative limit means no keys, as zero does; turned into an unsigned count it would become
    // a huge limit.
    EXPECT_TRUE(S::normalizedKeys(input, -1).empty());
    // Comparison is exact: letter case makes a different key.
    EXPECT_EQ(S::normalizedKeys({"A", "a"}, 6), (KeyList{"A", "a"}));
}

}  // namespace
}  // namespace corvane
