// Surface preferences on real suites: the document, the older keys it falls
// back to and mirrors, and the stored window selection's reconciliation.
#include "shared/surfaces/SurfacePreferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/surfaces/tests/surfaces_test_support.h"
#include "testing/build_paths.h"

#include <QProcess>

namespace corvane {
namespace {

using testing::SurfacesTest;
using LegacyKeys = SurfacePreferencesStore::LegacyKeys;
using Ids = std::vector<std::string>;
using Entry = WindowDisplayCatalogEntry;

// Seeds a suite file with older keys or a document, acts through SurfacePreferencesStore, and
// checks what a freshly opened suite or store then reads. Values therefore have to come back
// through the suite, not from an object the test still holds. Where a call must not write, the
// test takes groupStamp() after its own seeding and compares it after the call. The later tests
// resolve a window selection against a small catalogue, first with none stored and then with one
// in place.
QString surfaceKey(const char* key) { return QString::fromUtf8(key); }

// Gives the raw JSON under the document key, so a test can check exact texts and absent fields
// that load() would turn into defaults. A missing document comes back as JSON null; bytes that are
// not JSON make parse throw and fail the test.
nlohmann::json storedDocument(platform::UserDefaults suite) {
    suite.sync();
    const auto data = suite.dataValue(surfaceKey(SurfacePreferencesStore::defaultsKey));
    return data ? nlohmann::json::parse(data->toStdString()) : nlohmann::json();
}

// The widget host saves its custom-window picks while the program saves its
// settings into the same document: every change lands, neither process writes
// the other's field back to what it read before.
TEST_F(SurfacesTest, TwoProcessesChangingTheDocumentKeepEachOthersFields) {
    // The count is even, so the last pass has i = 149: odd, which leaves rotateLimits false and
    // the order at mostAtRisk. The helper counts the same way and ends on "w149". The expectations
    // below rest on both endings.
    constexpr int kChanges = 150;
    QProcess widget;
    widget.start(QString::fromUtf8(::corvane::testing::buildPath("surfaces_test_helper")),
                 {"pick-windows", folder(), groupSuiteName, QString::number(kChanges)});
    // The helper prints its ready line just before its first update. Without this wait the loop
    // below could be done before the helper had even started, and the two processes would never
    // compete for the document.
    ASSERT_TRUE(widget.waitForReadyRead(10'000));
    SurfacePreferencesStore program(group());
    for (int i = 0; i < kChanges; ++i)
        program.update([&](SurfacePreferences& p) {
            // These two fields belong to this side; the helper changes only selectedWindowKeys. An
            // update working from an outdated copy of the document would bring back an old pick
            // here, or an old order there.
            p.rotateLimits = i % 2 == 0;
            p.sortOrder = i % 2 == 0 ? ProviderSortOrder::nextReset : ProviderSortOrder::mostAtRisk;
        });
    // The last pick is certain to be stored only once the helper has ended, so the document is
    // read after this.
    ASSERT_TRUE(widget.waitForFinished(30'000));
    ASSERT_EQ(widget.exitCode(), 0);
    const auto stored = SurfacePreferencesStore(group()).load();
    EXPECT_EQ(stored.selectedWindowKeys, Ids{"w" + std::to_string(kChanges - 1)});
    EXPECT_FALSE(stored.rotateLimits);
    EXPECT_EQ(stored.sortOrder, ProviderSortOrder::mostAtRisk);
    // The older keys say the same.
    auto suite = group();
    suite.sync();
    EXPECT_EQ(suite.stringListValue(surfaceKey(LegacyKeys::customWindows)), QStringList{QString::fromStdString("w" + std::to_string(kChanges - 1))});
    EXPECT_EQ(suite.stringValue(surfaceKey(LegacyKeys::providerSort)), QStringLiteral("mostAtRisk"));
    EXPECT_EQ(suite.boolValue(surfaceKey(LegacyKeys::rotateLimits)), false);
}

TEST_F(SurfacesTest, OlderKeysAloneAreReadAndNothingIsWritten) {
    auto suite = group();
    suite.setString(surfaceKey(LegacyKeys::providerSort), "mostAtRisk");
    suite.setString(surfaceKey(LegacyKeys::widgetWindowSort), "manual");
    // Taken after the two older keys are stored, so that only a write made by load() could change
    // the stamp.
    const auto before = groupStamp();
    const auto loaded = SurfacePreferencesStore(group()).load();
    EXPECT_EQ(loaded.sortOrder, ProviderSortOrder::mostAtRisk);
    EXPECT_EQ(loaded.widgetSortModeRawValue, "manual");
    // A second load has to find the same values in the older keys again, since the first one left
    // no document behind.
    EXPECT_EQ(SurfacePreferencesStore(group()).load(), loaded);
    EXPECT_EQ(groupStamp(), before);
    EXPECT_FALSE(group().contains(surfaceKey(SurfacePreferencesStore::defaultsKey)));
}

TEST_F(SurfacesTest, OlderKeyReadings) {
    // One reading of the older keys: store puts them in an emptied suite, check looks at what
    // load() makes of them.
    struct Case {
        const char* name;
        std::function<void(platform::UserDefaults&)> store;
        std::function<void(const SurfacePreferences&)> check;
    };
    // The rotate cases show that the flag need not be stored as a boolean: 2 and " YES" read as
    // true, "00" as false. In the custom windows case " a" trims to a repeat of "a" and the blank
    // is dropped; of the seven keys left the first six are kept, so "g" falls away.
    const std::vector<Case> cases = {
        {"highest usage without an order",
         [](auto& s) { s.setString(surfaceKey(LegacyKeys::widgetWindowSort), "highest_usage"); },
         [](const auto& p) {
             // With no order stored, the widget's "highest_usage" also decides the program's
             // order, while the widget sort keeps its own text.
             EXPECT_EQ(p.sortOrder, ProviderSortOrder::mostAtRisk);
             EXPECT_EQ(p.widgetSortModeRawValue, "highest_usage");
         }},
        {"unknown order, no widget sort",
         [](auto& s) { s.setString(surfaceKey(LegacyKeys::providerSort), "bogus"); },
         [](const auto& p) { EXPECT_EQ(p.sortOrder, ProviderSortOrder::defaultOrder); }},
        {"valid order beats the widget sort",
         [](auto& s) {
             s.setString(surfaceKey(LegacyKeys::providerSort), "nextReset");
             s.setString(surfaceKey(LegacyKeys::widgetWindowSort), "HIGHEST_USAGE");
         },
         [](const auto& p) {
             EXPECT_EQ(p.sortOrder, ProviderSortOrder::nextReset);
             // The upper-case text does not count as highest usage and reads as "manual". The
             // widget sort is thus matched by exact case, as the value mode is in the next two
             // cases.
             EXPECT_EQ(p.widgetSortModeRawValue, "manual");
         }},
        {"value mode is exact",
         [](auto& s) { s.setString(surfaceKey(LegacyKeys::valueMode), "remaining"); },
         [](const auto& p) { EXPECT_EQ(p.valueMode, SurfaceValueMode::used); }},
        {"remaining", [](auto& s) { s.setString(surfaceKey(LegacyKeys::valueMode), "Remaining"); },
         [](const auto& p) { EXPECT_EQ(p.valueMode, SurfaceValueMode::remaining); }},
        {"rotate as a number", [](auto& s) { s.setInt64(surfaceKey(LegacyKeys::rotateLimits), 2); },
         [](const auto& p) { EXPECT_TRUE(p.rotateLimits); }},
        {"rotate as a true text", [](auto& s) { s.setString(surfaceKey(LegacyKeys::rotateLimits), " YES"); },
         [](const auto& p) { EXPECT_TRUE(p.rotateLimits); }},
        {"rotate as a false text", [](auto& s) { s.setString(surfaceKey(LegacyKeys::rotateLimits), "00"); },
         [](const auto& p) { EXPECT_FALSE(p.rotateLimits); }},
        {"eight custom windows",
         [](auto& s) { s.setStringList(surfaceKey(LegacyKeys::customWindows), {"a", " a", "b", "", "c", "d", "e", "f", "g"}); },
         [](const auto& p) { EXPECT_EQ(p.selectedWindowKeys, (Ids{"a", "b", "c", "d", "e", "f"})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto suite = group();
        // Empties the suite between cases. Otherwise the widget sort stored by the first case
        // would still be there in the second, which is about having none.
        suite.removePersistentDomain();
        c.store(suite);
        c.check(SurfacePreferencesStore(group()).load());
    }
}

TEST_F(SurfacesTest, SaveRewritesTheDocumentAndMirrorsTheOlderKeys) {
    SurfacePreferences preferences;
    // A version other than the current one, to show that save() writes 1 whatever the caller's
    // struct holds.
    preferences.schemaVersion = 0;
    preferences.sortOrder = ProviderSortOrder::fastestPace;
    // Matches no known mode because of its capitals. The document keeps the text as it stands, but
    // the older key gets the mode it resolves to, "manual", so the two differ on purpose.
    preferences.widgetSortModeRawValue = "Highest_Usage";
    // One key more than is kept: "k7" is cut from both the document and the mirrored list.
    preferences.selectedWindowKeys = {"k1", "k2", "k3", "k4", "k5", "k6", "k7"};
    preferences.rotateLimits = true;
    preferences.valueMode = SurfaceValueMode::remaining;
    SurfacePreferencesStore(group()).save(preferences);

    auto suite = group();
    const auto document = storedDocument(suite);
    EXPECT_EQ(document["schemaVersion"], 1);
    EXPECT_EQ(document["sortOrder"], "fastestPace");
    EXPECT_EQ(document["widgetSortModeRawValue"], "Highest_Usage");
    EXPECT_EQ(document["selectedWindowKeys"], nlohmann::json(Ids{"k1", "k2", "k3", "k4", "k5", "k6"}));
    EXPECT_EQ(document["valueMode"], "Remaining");
    // An unset selection is left out altogether, not stored as null or as an empty object. Its
    // absence is what later tells the store that no selection has been made yet.
    EXPECT_FALSE(document.contains("windowSelection"));
    EXPECT_EQ(suite.stringListValue(surfaceKey(LegacyKeys::customWindows)), (QStringList{"k1", "k2", "k3", "k4", "k5", "k6"}));
    EXPECT_EQ(suite.stringValue(surfaceKey(LegacyKeys::providerSort)), QString("fastestPace"));
    EXPECT_EQ(suite.stringValue(surfaceKey(LegacyKeys::widgetWindowSort)), QString("manual"));
    EXPECT_EQ(suite.boolValue(surfaceKey(LegacyKeys::rotateLimits)), true);
    EXPECT_EQ(suite.stringValue(surfaceKey(LegacyKeys::valueMode)), QString("Remaining"));

    const auto loaded = SurfacePreferencesStore(group()).load();
    EXPECT_EQ(loaded.widgetSortModeRawValue, "Highest_Usage");
    EXPECT_EQ(loaded.widgetSortMode(), WidgetWindowSortMode::manual);
    EXPECT_TRUE(loaded.rotatesWindows());

    // Each save rewrites the whole document.
    SurfacePreferencesStore(group()).update([](SurfacePreferences& p) {
        // Only this field is changed, so the order saved earlier has to survive the rewrite.
        p.windowSelection = WindowDisplaySelection({"b"}, {"h"}, {}, {"ph"});
    });
    const auto updated = SurfacePreferencesStore(group()).load();
    EXPECT_EQ(updated.sortOrder, ProviderSortOrder::fastestPace);
    EXPECT_EQ(updated.windowSelection, WindowDisplaySelection({"b"}, {"h"}, {}, {"ph"}));
    // The flag rotateLimits is still set from the first save; storing an explicit selection is
    // what stops the rotation.
    EXPECT_FALSE(updated.rotatesWindows());
    EXPECT_TRUE(updated.hasExplicitWindowSelection());
}

TEST_F(SurfacesTest, DocumentWinsUnlessItIsUnreadable) {
    auto suite = group();
    // These older values differ from what the documents below say or leave out, so each result
    // shows which source was read.
    suite.setString(surfaceKey(LegacyKeys::providerSort), "nextReset");
    suite.setBool(surfaceKey(LegacyKeys::rotateLimits), true);
    // Stores the text directly, since save() could not produce the partial and broken documents
    // needed here.
    const auto setDocument = [&](const char* text) { suite.setData(surfaceKey(SurfacePreferencesStore::defaultsKey), text); };

    setDocument(R"({"sortOrder":"mostAtRisk"})");
    auto p = SurfacePreferencesStore(group()).load();
    EXPECT_EQ(p.sortOrder, ProviderSortOrder::mostAtRisk);
    // The document lacks this field and the older key says true, yet the result is false. Once a
    // document can be read, its gaps are filled from the defaults and not from the older keys.
    EXPECT_FALSE(p.rotateLimits);
    EXPECT_EQ(p.schemaVersion, 1);
    EXPECT_EQ(p.windowSelection, std::nullopt);

    // Unknown texts in the order and value mode do not spoil the document: each falls back to its
    // own default. The lower-case "remaining" is such a text, as only "Remaining" is known.
    setDocument(R"({"sortOrder":"sideways","valueMode":"remaining"})");
    p = SurfacePreferencesStore(group()).load();
    EXPECT_EQ(p.sortOrder, ProviderSortOrder::defaultOrder);
    EXPECT_EQ(p.valueMode, SurfaceValueMode::used);

    // A wrong type or shape, unlike an unknown text, rejects the document as a whole. In turn: a
    // selection without pendingHiddenKeys, a text for a flag, a number among the keys, a
    // fractional version, an array at the top, and broken syntax.
    for (const char* unreadable : {
             R"({"windowSelection":{"orderedIDs":[],"hiddenIDs":[],"pendingOrderKeys":[]}})",
             R"({"rotateLimits":"yes"})",
             R"({"selectedWindowKeys":["a",1]})",
             R"({"schemaVersion":1.5})",
             R"(["not","an","object"])",
             "{not json",
         }) {
        SCOPED_TRACE(unreadable);
        setDocument(unreadable);
        p = SurfacePreferencesStore(group()).load();
        // Both values come from the older keys stored at the start of the test.
        EXPECT_EQ(p.sortOrder, ProviderSortOrder::nextReset);
        EXPECT_TRUE(p.rotateLimits);
        // The unreadable bytes stay until the next save.
        EXPECT_EQ(group().dataValue(surfaceKey(SurfacePreferencesStore::defaultsKey)), QByteArray(unreadable));
    }
}

TEST_F(SurfacesTest, WithoutASuiteDefaultsAndNoWrites) {
    const SurfacePreferencesStore store(std::nullopt);
    EXPECT_EQ(store.load(), SurfacePreferences::defaults());
    // Has nowhere to write and must simply return.
    store.save(SurfacePreferences::defaults());
    // The selection is still worked out from the catalogue, even though it is asked to persist and
    // cannot.
    EXPECT_EQ(store.windowSelection({{"a", "p", "l", std::nullopt, std::nullopt}}, {}, {}, {}, true).orderedIDs,
              Ids{"a"});
}

TEST(SurfaceValueMode, DisplayedFraction) {
    using surface_value_mode::displayedFraction;
    // Finite values beyond either end are held within 0 and 1 in both modes: 1.7 used shows as 1
    // and leaves 0 remaining, -0.2 shows as 0 and leaves 1.
    EXPECT_EQ(displayedFraction(SurfaceValueMode::used, 1.7), 1.0);
    EXPECT_EQ(displayedFraction(SurfaceValueMode::remaining, 1.7), 0.0);
    EXPECT_EQ(displayedFraction(SurfaceValueMode::used, -0.2), 0.0);
    EXPECT_EQ(displayedFraction(SurfaceValueMode::remaining, -0.2), 1.0);
    EXPECT_DOUBLE_EQ(*displayedFraction(SurfaceValueMode::remaining, 0.25), 0.75);
    EXPECT_EQ(displayedFraction(SurfaceValueMode::used, std::nullopt), std::nullopt);
    EXPECT_EQ(displayedFraction(SurfaceValueMode::used, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // Infinity is not held to an end as 1.7 is; like NaN and a missing value it gives no fraction
    // at all.
    EXPECT_EQ(displayedFraction(SurfaceValueMode::remaining, std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(surface_value_mode::fromRawValue("remaining"), std::nullopt);
    // A missing stored value means used, while fromRawValue reports an unknown text as nullopt and
    // leaves the choice to its caller.
    EXPECT_EQ(surface_value_mode::fromRawStoredValue(std::nullopt), SurfaceValueMode::used);
}

// ---- the stored window selection against a catalogue ----

std::vector<Entry> threeWindows() {
    // Two windows are labelled "Weekly", so an older key needs its provider to tell them apart.
    // The ids are deliberately not in ascending order, which makes the sorting of newly joined
    // windows visible.
    return {{"claude:weekly", "claude-subscription", "Weekly", std::nullopt, std::nullopt},
            {"claude:session", "claude-subscription", "Current session", std::nullopt, std::nullopt},
            {"codex:weekly", "chatgpt-subscription", "Weekly", std::nullopt, std::nullopt}};
}

TEST_F(SurfacesTest, NewCatalogueWindowsJoinAStoredSelectionAndUnchangedOnesWriteOnce) {
    // Stores an empty selection, which is not the same as none: the windows below then join an
    // existing selection instead of going through the migration of older keys.
    SurfacePreferencesStore(group()).update([](auto& p) { p.windowSelection = WindowDisplaySelection(); });
    const std::vector<Entry> catalog = {{"a", "p", "A", std::nullopt, std::nullopt},
                                        {"c", "p", "C", std::nullopt, std::nullopt},
                                        {"b", "p", "B", std::nullopt, std::nullopt}};
    const SurfacePreferencesStore store(group());
    EXPECT_EQ(store.windowSelection(catalog, {}, {}, {}, true).orderedIDs, (Ids{"a", "b", "c"}));
    // The first call had three ids to add and wrote them. From here on the catalogue brings
    // nothing new, so the second call must leave the file alone.
    const auto afterFirst = groupStamp();
    EXPECT_EQ(store.windowSelection(catalog, {}, {}, {}, true).orderedIDs, (Ids{"a", "b", "c"}));
    EXPECT_EQ(groupStamp(), afterFirst);
    EXPECT_EQ(store.load().windowSelection->orderedIDs, (Ids{"a", "b", "c"}));
}

TEST_F(SurfacesTest, MigrationResolvesOlderKeysAfterNormalising) {
    const SurfacePreferencesStore store(group());
    // A retired slug and the widget's provider-and-kind key both find their windows.
    SurfacePreferencesStore(group()).update([](auto& p) { p.selectedWindowKeys = {"chatgpt-subscription|weekly"}; });
    const auto before = groupStamp();
    const auto dryRun =
        store.windowSelection(threeWindows(), {"claude-max|Current session", "gone|x"}, {}, {}, /*persistMigration=*/false);
    // The passed keys come first: "claude-max" normalises to "claude-subscription" and finds
    // claude:session, while "gone|x" finds nothing and waits as pending. The stored pick follows
    // with codex:weekly, and the window nobody named, claude:weekly, joins last.
    EXPECT_EQ(dryRun.orderedIDs, (Ids{"claude:session", "codex:weekly", "claude:weekly"}));
    EXPECT_EQ(dryRun.pendingOrderKeys, Ids{"gone|x"});
    EXPECT_EQ(groupStamp(), before);  // not asked to persist

    // The same call with persisting on and one hidden window. The dry run stored nothing, so this
    // is still the first migration.
    store.windowSelection(threeWindows(), {"claude-max|Current session", "gone|x"}, {"claude:weekly"}, {}, true);
    const auto stored = store.load().windowSelection;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->hiddenIDs, std::set<std::string>{"claude:weekly"});

    // Once stored, older lists only feed the aliases: they reorder and hide nothing.
    const auto again =
        store.windowSelection(threeWindows(), {"chatgpt-subscription|Weekly"}, {"codex:weekly"}, {}, true);
    // The lists passed this time would move codex:weekly to the front and hide it if they were
    // still applied.
    EXPECT_EQ(again, *stored);
}

// With none stored, the selection is stored at once: older choices that
// resolve nothing, or none at all, give the catalogue's windows (in
// ascending id order, as new windows join).
TEST_F(SurfacesTest, ASelectionIsStoredWhenNoneIs) {
    const SurfacePreferencesStore store(group());
    const auto resolved = store.windowSelection(threeWindows(), {"nothing|here"}, {}, {}, true);
    EXPECT_EQ(resolved.orderedIDs, (Ids{"claude:session", "claude:weekly", "codex:weekly"}));
    // An unmatched key is kept, not dropped, so that a later catalogue can still resolve it.
    EXPECT_EQ(resolved.pendingOrderKeys, Ids{"nothing|here"});
    // What is stored has to equal what was returned, pending keys included; a difference would
    // make the next call write again.
    EXPECT_EQ(store.load().windowSelection, resolved);
    const auto afterFirst = groupStamp();
    EXPECT_EQ(store.windowSelection(threeWindows(), {"nothing|here"}, {}, {}, true), resolved);
    EXPECT_EQ(groupStamp(), afterFirst) << "unchanged: not written again";
}

}  // namespace
}  // namespace corvane
