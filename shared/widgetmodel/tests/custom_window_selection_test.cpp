// The widget's custom windows against one snapshot and a real suite: picks
// in the configuration untouched, stored keys rewritten to the one window
// they now stand for (composed key, retired identity), ambiguous and missing
// keys kept as placeholders for 48 hours, and nothing written without keys.
#include "shared/widgetmodel/CustomWindowSelection.h"

#include <gtest/gtest.h>

#include "shared/snapshot/SpendSnapshot.h"
#include "shared/surfaces/tests/surfaces_test_support.h"
#include "shared/widgetmodel/SnapshotWindowRecords.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using KeyList = std::vector<std::string>;
using W = SpendSnapshot::SnapshotWindow;
using SnapProvider = SpendSnapshot::SnapshotProvider;
namespace Selection = CustomWindowSelection;

// Passed in place of the clock, so the 48-hour limit can be tested to the second.
const Date kSelectionNow = dateFromSecondsSince1970(1'800'000'000);
const std::string kSession = "truth/claude/five_hour";
const std::string kOpus = "truth/claude/seven_day_opus";
// An older identity of the opus window: it spells out the same window key and the same duration,
// 604800 s or seven days, that snapshot() gives that window.
const std::string kRetiredOpus = "legacy/v1/provider/claude/window/seven_day_opus/duration/604800";

SpendSnapshot snapshot() {
    const W session({.label = "Current session (5h)", .percent = 0.4, .windowKey = "five_hour",
                     .limitWindowSeconds = 18000, .usageTruthStableWindowID = kSession});
    const W opus({.label = "Weekly · Opus only", .percent = 0.2, .windowKey = "seven_day_opus",
                  .limitWindowSeconds = 604800, .usageTruthStableWindowID = kOpus});
    // Two windows with stable ids that share one composed key.
    const W weeklyA({.label = "Weekly", .percent = 0.1, .limitWindowSeconds = 604800, .usageTruthStableWindowID = "q/a"});
    // Differs from weeklyA only in percent and stable id, so both compose the key "q|weekly" and
    // that key alone cannot tell them apart.
    const W weeklyB({.label = "Weekly", .percent = 0.3, .limitWindowSeconds = 604800, .usageTruthStableWindowID = "q/b"});
    return SpendSnapshot({.writtenAt = kSelectionNow,
                          .providers = {SnapProvider({.slug = "claude-subscription", .displayName = "Claude", .kind = "subscription",
                                           .windows = {session, opus}}),
                                        SnapProvider({.slug = "q", .displayName = "Q", .kind = "subscription",
                                           .windows = {weeklyA, weeklyB}})}});
}

// Built from the same slug, label, window key and 18000 s (five hours) as the session window in
// snapshot(); change one and the other must follow, or the key no longer leads to kSession.
std::string composedSessionKey() {
    return WidgetWindowLabelFormatter::stableKey("claude-subscription", "Current session (5h)", "five_hour", 18000);
}

// Keeps the order, so comparing two lists also checks the position of each window.
KeyList selectionIdsOf(const std::vector<WindowOptionEntity>& entities) {
    KeyList out;
    for (const auto& e : entities) out.push_back(e.id);
    return out;
}

class CustomWindowSelectionTest : public testing::SurfacesTest {
protected:
    // Each call makes a new store on the test's suite, so keys pass from one step to the next
    // through the suite and not through a shared object.
    WidgetCustomWindowSelectionStore store() { return WidgetCustomWindowSelectionStore(group()); }
};

TEST_F(CustomWindowSelectionTest, PicksInTheConfigurationWinAndNothingIsWrittenWithoutKeys) {
    WidgetDisplayIntent intent;
    intent.customWindows = std::vector{WindowOptionEntity::fallback("gone|weekly"), WindowOptionEntity::fallback("")};
    // A pick that the snapshot lacks stays under its own id, while the pick with an empty id is
    // dropped.
    EXPECT_EQ(selectionIdsOf(Selection::customWindowEntities(snapshot(), intent, store(), kSelectionNow)), KeyList{"gone|weekly"});
    EXPECT_TRUE(Selection::customWindowEntities(snapshot(), WidgetDisplayIntent{}, store(), kSelectionNow).empty());
    EXPECT_FALSE(groupStamp().exists);  // the suite was never written
    EXPECT_TRUE(
        Selection::customWindowEntities(snapshot(), {}, WidgetCustomWindowSelectionStore(std::nullopt), kSelectionNow).empty());
}

TEST_F(CustomWindowSelectionTest, StoredKeysMoveToTheirOneWindowAndMissingOnesWaitFortyEightHours) {
    const auto snap = snapshot();
    EXPECT_EQ(Selection::customWindowAliasGroups(snap).at(composedSessionKey()), std::set<std::string>{kSession});
    EXPECT_EQ(Selection::customWindowAliasGroups(snap).at("q|weekly"), (std::set<std::string>{"q/a", "q/b"}));
    // kOpus is passed in too but gets no entry, because it is already the window's current
    // identity.
    EXPECT_EQ(Selection::retiredWindowAliases(snap, {kRetiredOpus, kOpus}), (std::map<std::string, std::string>{{kRetiredOpus, kOpus}}));
    const auto candidates = Selection::customWindowCandidates(snap);
    EXPECT_EQ(candidates.at(composedSessionKey()).id, kSession);
    // An ambiguous key gets no candidate, so neither twin is chosen by chance; each can still be
    // reached by its own stable id.
    EXPECT_EQ(candidates.count("q|weekly"), 0u);
    EXPECT_EQ(candidates.at("q/b").percent, 0.3);

    // In order: a composed key with one window, an ambiguous key, a retired identity, a key whose
    // window is missing, a key without a bar, and a current stable id.
    store().saveKeys({composedSessionKey(), "q|weekly", kRetiredOpus, "claude-subscription|daily", "nobar", kOpus});
    const auto entities = Selection::customWindowEntities(snap, {}, store(), kSelectionNow);
    // Six keys give five entities: the retired key becomes kOpus in the third slot, so the kOpus
    // stored last is a repeat and goes.
    EXPECT_EQ(selectionIdsOf(entities), (KeyList{kSession, "q|weekly", kOpus, "claude-subscription|daily", "nobar"}));
    EXPECT_EQ(store().loadKeys(), selectionIdsOf(entities));  // rewritten in the store, the opus window once
    EXPECT_EQ(entities.at(0).windowLabel, "Current session (5h)");
    EXPECT_EQ(entities.at(3).providerName, WidgetWindowLabelFormatter::providerNameFallback("claude-subscription"));
    EXPECT_EQ(entities.at(3).windowLabel, WidgetWindowLabelFormatter::fallbackWindowLabel("daily"));
    // Without a bar there is no provider part: the slug is empty and the whole key serves as the
    // label.
    EXPECT_EQ(entities.at(4).providerName, "Corvane");
    EXPECT_EQ(entities.at(4).providerSlug, "");
    EXPECT_EQ(entities.at(4).windowLabel, "nobar");

    // The call above at kSelectionNow started the wait. At exactly 48 hours the three unresolved
    // keys still show; one second later they go, from the result and from the store.
    EXPECT_EQ(selectionIdsOf(Selection::customWindowEntities(snap, {}, store(), kSelectionNow + 48h)), selectionIdsOf(entities));
    EXPECT_EQ(selectionIdsOf(Selection::customWindowEntities(snap, {}, store(), kSelectionNow + 48h + 1s)), (KeyList{kSession, kOpus}));
    EXPECT_EQ(store().loadKeys(), (KeyList{kSession, kOpus}));
}

TEST_F(CustomWindowSelectionTest, WithoutASnapshotThePicksStayAsPlaceholders) {
    store().saveKeys({kSession, "claude-subscription|daily"});
    // Days 0 to 3 span 72 hours, well past the limit, yet no key expires while the snapshot is the
    // fallback one.
    for (int day = 0; day < 4; ++day) {
        const auto entities =
            Selection::customWindowEntities(SpendSnapshot::fallback(), {}, store(), kSelectionNow + std::chrono::days(day));
        EXPECT_EQ(selectionIdsOf(entities), (KeyList{kSession, "claude-subscription|daily"}));
    }
    // The first real snapshot after that gap still finds the session window, because its key was
    // never removed.
    EXPECT_EQ(selectionIdsOf(Selection::customWindowEntities(snapshot(), {}, store(), kSelectionNow + std::chrono::days(4))).front(), kSession);
}

}  // namespace
}  // namespace corvane
