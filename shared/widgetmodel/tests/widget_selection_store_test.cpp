// The widget's picked-window store on real suite files: loading and saving
// (through the surface preferences under the standard key), the 48-hour
// grace of a missing window, older keys moving to their aliases, and the
// reconciliation writing nothing it did not change: not without a snapshot,
// not over an unchanged one, and not over another process's save, also one
// that lands between the reconciliation's read and its write.
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include "shared/surfaces/SurfacePreferences.h"
#include "shared/surfaces/tests/surfaces_test_support.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using KeyList = std::vector<std::string>;
using Store = WidgetCustomWindowSelectionStore;

QString storeKey(const std::string& key) { return QString::fromStdString(key); }

class SelectionStoreTest : public testing::SurfacesTest {
protected:
    Store store(std::string key = Store::defaultsKey) { return Store(group(), std::move(key)); }
    QByteArray suiteBytes() {
        QFile file(group().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void storeMissingSince(const std::map<std::string, Date>& dates, const std::string& key = Store::defaultsKey) {
        QVariantMap map;
        for (const auto& [k2, when] : dates) map.insert(storeKey(k2), secondsSince1970(when));
        group().setDictionary(storeKey(key + Store::missingSinceSuffix), map);
    }
    std::optional<QVariantMap> missingSince(const std::string& key = Store::defaultsKey) {
        return group().dictionaryValue(storeKey(key + Store::missingSinceSuffix));
    }
    const Date now = dateFromSecondsSince1970(1'800'000'000);
};

TEST_F(SelectionStoreTest, LoadsSixAndSavesThroughTheSurfacePreferencesUnderTheStandardKey) {
    group().setStringList(storeKey(Store::defaultsKey), {"a|1", "b|2", " c|3 ", "d|4", "e|5", "f|6", "g|7", "h|8"});
    EXPECT_EQ(store().loadKeys(), (KeyList{"a|1", "b|2", "c|3", "d|4", "e|5", "f|6"}));

    EXPECT_EQ(store().saveKeys({"x|1", "x|1", " ", "y|2"}), (KeyList{"x|1", "y|2"}));
    EXPECT_EQ(SurfacePreferencesStore(group()).load().selectedWindowKeys, (KeyList{"x|1", "y|2"}));
    EXPECT_EQ(group().stringListValue(storeKey(Store::defaultsKey)), (QStringList{"x|1", "y|2"}));

    // Any other key is written alone.
    auto other = store("widget.customWindows.test");
    other.saveKeys({"z|9"});
    EXPECT_EQ(group().stringListValue("widget.customWindows.test"), QStringList{"z|9"});
    EXPECT_EQ(SurfacePreferencesStore(group()).load().selectedWindowKeys, (KeyList{"x|1", "y|2"}));

    store().clear();
    EXPECT_TRUE(store().loadKeys().empty());
    EXPECT_TRUE(SurfacePreferencesStore(group()).load().selectedWindowKeys.empty());

    // No suite: empty reads, writes do nothing.
    const Store none(std::nullopt);
    EXPECT_TRUE(none.loadKeys().empty());
    EXPECT_EQ(none.saveKeys({"a|1"}), KeyList{"a|1"});
    EXPECT_EQ(none.reconcile({"a|1"}, {}, now).keys, KeyList{});
    EXPECT_EQ(none.loadRefreshIntervalMin(30), 30);
}

TEST_F(SelectionStoreTest, MissingKeysStayFortyEightHoursAndAliasesKeepTheEarlierDate) {
    auto s = store();
    s.saveKeys({"p|old", "p|weekly", "p|gone", "p|late", "p|back", "p|same"});
    storeMissingSince({{"p|old", now - 100s},
                       {"p|weekly", now - 50s},
                       {"p|gone", now - 172801s},
                       {"p|late", now - 172800s},
                       {"p|back", now - 10s},
                       {"p|stray", now - 5s}});
    const std::map<std::string, std::string> aliases = {{"p|old", "p|weekly"}, {"p|same", " p|same "}};
    const auto result = s.reconcile({"p|back", "p|same", "p|other"}, aliases, now);
    EXPECT_EQ(result.keys, (KeyList{"p|weekly", "p|late", "p|back", "p|same"}));
    EXPECT_EQ(result.outdatedKeys, (KeyList{"p|weekly", "p|late"}));
    EXPECT_EQ(result.removedKeys, KeyList{"p|gone"});
    EXPECT_EQ(s.loadKeys(), result.keys);
    // The alias took the earlier date; available, removed and stray keys lost theirs.
    const auto dates = missingSince();
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->keys(), (QStringList{"p|late", "p|weekly"}));
    EXPECT_EQ(dates->value("p|weekly").toDouble(), secondsSince1970(now - 100s));
    EXPECT_EQ(s.outdatedKeys({"p|back", "p|same"}), (KeyList{"p|weekly", "p|late"}));

    // Gone again later: the grace starts anew.
    const auto later = s.reconcile({"p|other"}, {}, now + 1h);
    EXPECT_EQ(later.removedKeys, KeyList{"p|late"});
    EXPECT_EQ(missingSince()->value("p|back").toDouble(), secondsSince1970(now + 1h));
    EXPECT_EQ(missingSince()->value("p|weekly").toDouble(), secondsSince1970(now - 100s));

    // A value that is not a date makes the whole bookkeeping unreadable.
    group().setDictionary(storeKey(std::string(Store::defaultsKey) + Store::missingSinceSuffix),
                          {{"p|weekly", QString("yesterday")}});
    s.reconcile({"p|other"}, {}, now + 2h);
    EXPECT_EQ(missingSince()->value("p|weekly").toDouble(), secondsSince1970(now + 2h));
}

TEST_F(SelectionStoreTest, WithoutOfferedWindowsNothingIsJudgedOrWritten) {
    auto s = store();
    s.saveKeys({"a|1", "b|2"});
    const auto before = suiteBytes();
    for (int hour = 0; hour <= 72; ++hour) {
        const auto result = s.reconcile({}, {{"a|1", "a|new"}}, now + std::chrono::hours(hour));
        EXPECT_EQ(result.keys, (KeyList{"a|1", "b|2"}));
        EXPECT_TRUE(result.removedKeys.empty());
    }
    EXPECT_EQ(suiteBytes(), before);
    EXPECT_EQ(s.loadKeys(), (KeyList{"a|1", "b|2"}));
}

TEST_F(SelectionStoreTest, UnchangedSnapshotsWriteNothingAndAnotherProcessesSaveSurvives) {
    auto s = store();
    s.saveKeys({"a|1", "b|2"});
    s.reconcile({"a|1"}, {}, now);  // records b|2 as missing
    const auto settled = suiteBytes();
    const auto settledStamp = groupStamp();
    for (int i = 1; i <= 20; ++i) s.reconcile({"a|1"}, {}, now + std::chrono::minutes(i));
    EXPECT_EQ(suiteBytes(), settled);
    EXPECT_EQ(groupStamp(), settledStamp);

    ASSERT_EQ(other({"save-order", "nextReset"}), 0);
    s.reconcile({"a|1"}, {}, now + 30min);
    // A real change (a|1 renamed, b|2 back) rewrites the list over the
    // preferences as they are now, the other process's order included.
    s.reconcile({"a|2", "b|2"}, {{"a|1", "a|2"}}, now + 31min);
    EXPECT_EQ(s.loadKeys(), (KeyList{"a|2", "b|2"}));
    EXPECT_EQ(SurfacePreferencesStore(group()).load().selectedWindowKeys, (KeyList{"a|2", "b|2"}));
    EXPECT_EQ(s.loadProviderSortOrder(), ProviderSortOrder::nextReset);
    EXPECT_FALSE(missingSince()->contains("b|2"));
}

// The other process stores while this reconciliation is between its read and
// its write (the step runs where its update begins): what the other process
// stored stands, and the reconciliation works again from it, or, when the
// picks keep moving, gives up without writing.
TEST_F(SelectionStoreTest, WhatAnotherProcessStoresDuringAReconcileStands) {
    const std::string otherKey = "widget.customWindows.test";
    for (const std::string& key : {std::string(Store::defaultsKey), otherKey}) {
        SCOPED_TRACE(key);
        auto s = store(key);
        s.saveKeys({"a|1", "b|2"});
        // Left alone, this reconcile would store a|1 as a|2.
        int steps = 0;
        group().setBeforeUpdate([&] {
            if (steps++ == 0) {
                ASSERT_EQ(other({"save-picks", "z|9", storeKey(key)}), 0);
            }
        });
        const auto result = s.reconcile({"a|2", "b|2"}, {{"a|1", "a|2"}}, now);
        group().setBeforeUpdate({});
        EXPECT_EQ(steps, 2);  // the first write was given up, the second made
        EXPECT_EQ(result.keys, KeyList{"z|9"});
        EXPECT_EQ(result.outdatedKeys, KeyList{"z|9"});
        EXPECT_EQ(s.loadKeys(), KeyList{"z|9"});
        if (key == Store::defaultsKey) {
            EXPECT_EQ(SurfacePreferencesStore(group()).load().selectedWindowKeys, KeyList{"z|9"});
        }
        ASSERT_TRUE(missingSince(key));
        EXPECT_EQ(missingSince(key)->keys(), QStringList{"z|9"});
        EXPECT_EQ(missingSince(key)->value("z|9").toDouble(), secondsSince1970(now));
    }

    {
        SCOPED_TRACE("picks saved before every write");
        auto s = store();
        s.saveKeys({"a|1", "b|2"});
        group().remove(storeKey(std::string(Store::defaultsKey) + Store::missingSinceSuffix));
        int steps = 0;
        group().setBeforeUpdate([&] {
            ++steps;
            ASSERT_EQ(other({"save-picks", storeKey("z|" + std::to_string(steps))}), 0);
        });
        s.reconcile({"a|2", "b|2"}, {{"a|1", "a|2"}}, now);
        group().setBeforeUpdate({});
        EXPECT_EQ(steps, SurfacePreferencesStore::maxAttempts);
        EXPECT_EQ(s.loadKeys(), KeyList{"z|3"});
        EXPECT_FALSE(missingSince());
    }

    {
        SCOPED_TRACE("the other process's bookkeeping");
        auto s = store();
        s.saveKeys({"a|1", "b|2"});
        group().remove(storeKey(std::string(Store::defaultsKey) + Store::missingSinceSuffix));
        // Its snapshot missed b|2 an hour earlier than this one did: its
        // earlier date stands, the grace is not stretched.
        int steps = 0;
        group().setBeforeUpdate([&] {
            if (steps++ == 0) {
                ASSERT_EQ(other({"reconcile", "a|1", QString::number(secondsSince1970(now - 1h), 'f', 0)}), 0);
            }
        });
        const auto result = s.reconcile({"a|1"}, {}, now);
        group().setBeforeUpdate({});
        EXPECT_EQ(steps, 1);  // worked again, nothing left to write
        EXPECT_EQ(result.outdatedKeys, KeyList{"b|2"});
        EXPECT_EQ(s.loadKeys(), (KeyList{"a|1", "b|2"}));
        ASSERT_TRUE(missingSince());
        EXPECT_EQ(missingSince()->value("b|2").toDouble(), secondsSince1970(now - 1h));
    }
}

TEST_F(SelectionStoreTest, WidgetPreferencesAndRefreshInterval) {
    auto s = store();
    EXPECT_EQ(s.loadRefreshIntervalMin(30), 30);
    group().setDouble(Store::refreshIntervalDefaultsKey, 0);
    EXPECT_EQ(s.loadRefreshIntervalMin(30), 30);
    group().setDouble(Store::refreshIntervalDefaultsKey, 15);
    EXPECT_EQ(s.loadRefreshIntervalMin(30), 15);

    EXPECT_EQ(s.loadSortMode(), WidgetWindowSortMode::manual);
    s.saveSortMode(WidgetWindowSortMode::highestUsage);
    EXPECT_EQ(s.loadSortMode(), WidgetWindowSortMode::highestUsage);
    SurfacePreferencesStore(group()).update([](SurfacePreferences& p) { p.widgetSortModeRawValue = "Highest_Usage"; });
    EXPECT_EQ(s.loadSortMode(), WidgetWindowSortMode::manual);
    s.saveProviderSortOrder(ProviderSortOrder::nextReset);
    EXPECT_EQ(s.loadProviderSortOrder(), ProviderSortOrder::nextReset);
    EXPECT_FALSE(s.loadRotateLimits());
}

}  // namespace
}  // namespace corvane
