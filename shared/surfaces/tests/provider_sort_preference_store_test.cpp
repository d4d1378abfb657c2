// The observable sort preference store on real suites: order changes, the
// older window choices of the standard suite, the window operations, and a
// second process saving in between.
#include "shared/surfaces/ProviderSortPreferenceStore.h"

#include <gtest/gtest.h>

#include "shared/storage/CorvaneStorageContext.h"
#include "shared/surfaces/tests/surfaces_test_support.h"

namespace corvane {
namespace {

using testing::SurfacesTest;
using Ids = std::vector<std::string>;
using Entry = WindowDisplayCatalogEntry;
using Legacy = ProviderSortPreferenceStore::LegacyKeys;

QString keyText(const char* key) { return QString::fromUtf8(key); }

std::vector<Entry> catalog() {
    return {{"claude:session", "claude-subscription", "Current session", "five_hour", 18000},
            {"claude:weekly", "claude-subscription", "Weekly", "seven_day", 604800},
            {"codex:session", "chatgpt-subscription", "Session", "primary", 18000}};
}

class StoreTest : public SurfacesTest {
protected:
    std::unique_ptr<ProviderSortPreferenceStore> makeStore() {
        auto store = std::make_unique<ProviderSortPreferenceStore>(group(), standard());
        QObject::connect(store.get(), &ProviderSortPreferenceStore::windowSelectionChanged,
                         [this] { ++selectionSignals; });
        QObject::connect(store.get(), &ProviderSortPreferenceStore::orderChanged,
                         [this](ProviderSortOrder order) { publishedOrders.push_back(order); });
        return store;
    }
    void storeLabels(const QVariantMap& labels) {
        standard().setDictionary(keyText(Legacy::selectedWindowLabelsByProvider), labels);
    }
    void storePins(const char* json) { standard().setData(keyText(Legacy::pinnedWindows), json); }
    SurfacePreferences stored() { return SurfacePreferencesStore(group()).load(); }

    int selectionSignals = 0;
    std::vector<ProviderSortOrder> publishedOrders;
};

TEST_F(StoreTest, OrderIsStoredOnlyWhenItChanges) {
    auto store = makeStore();
    store->setOrder(ProviderSortOrder::defaultOrder);
    EXPECT_FALSE(groupStamp().exists);
    store->setOrder(ProviderSortOrder::fastestPace);
    EXPECT_EQ(publishedOrders, std::vector<ProviderSortOrder>{ProviderSortOrder::fastestPace});
    EXPECT_EQ(group().stringValue(keyText(provider_sort_order::defaultsKey)), QString("fastestPace"));
    EXPECT_EQ(makeStore()->order(), ProviderSortOrder::fastestPace);
    EXPECT_EQ(makeStore()->windowSelection(), std::nullopt);
}

// Without older choices the first reconciliation stores the catalogue's
// windows in their order; pinned windows of an older menu bar alone are
// migrated too, leading the order.
TEST_F(StoreTest, TheFirstReconciliationStoresASelection) {
    auto store = makeStore();
    store->reconcileWindows(catalog());
    ASSERT_TRUE(store->windowSelection());
    EXPECT_EQ(store->windowSelection()->orderedIDs, (Ids{"claude:session", "claude:weekly", "codex:session"}));
    EXPECT_TRUE(store->windowSelection()->hiddenIDs.empty());
    EXPECT_EQ(stored().windowSelection, store->windowSelection());
    EXPECT_EQ(selectionSignals, 1);
    const auto afterFirst = groupStamp();
    store->reconcileWindows(catalog());
    EXPECT_EQ(groupStamp(), afterFirst);
    EXPECT_EQ(selectionSignals, 1);

    SurfacePreferencesStore(group()).update([](auto& p) { p.windowSelection.reset(); });
    storePins(R"([{"slug":"claude-max","window":"Weekly"},{"slug":"chatgpt-subscription","window":"Session"}])");
    auto pinned = makeStore();
    pinned->reconcileWindows(catalog());
    ASSERT_TRUE(pinned->windowSelection());
    EXPECT_EQ(pinned->windowSelection()->orderedIDs, (Ids{"claude:weekly", "codex:session", "claude:session"}));
    EXPECT_TRUE(pinned->windowSelection()->hiddenIDs.empty());
    EXPECT_EQ(stored().windowSelection, pinned->windowSelection());
}

TEST_F(StoreTest, OlderLabelsMakeTheSelectionWithPinsFirst) {
    storeLabels({{"claude-max", QStringList{"Weekly"}}});
    storePins(R"([{"slug":"chatgpt-subscription","window":"Session"},{"slug":"x"}])");
    auto store = makeStore();
    store->reconcileWindows({});
    EXPECT_FALSE(groupStamp().exists);  // an empty catalogue reads nothing

    store->reconcileWindows(catalog());
    ASSERT_TRUE(store->windowSelection());
    EXPECT_EQ(selectionSignals, 1);
    EXPECT_EQ(store->windowSelection()->orderedIDs, (Ids{"codex:session", "claude:weekly", "claude:session"}));
    EXPECT_EQ(store->windowSelection()->hiddenIDs, std::set<std::string>{"claude:session"});
    EXPECT_EQ(stored().windowSelection, store->windowSelection());

    const auto afterFirst = groupStamp();
    store->reconcileWindows(catalog());
    EXPECT_EQ(groupStamp(), afterFirst);
    EXPECT_EQ(selectionSignals, 1);
    // Older keys are read, never written.
    EXPECT_TRUE(standard().contains(keyText(Legacy::selectedWindowLabelsByProvider)));
}

TEST_F(StoreTest, LegacyChoicesAreReadStrictly) {
    using S = ProviderSortPreferenceStore;
    storeLabels({{"zeta-unknown ", QStringList{"b", "a"}}, {"claude-max", QStringList{"Weekly", "Current session"}},
                 {"chatgpt-subscription", QStringList{}}});
    storePins(R"([{"slug":"p","window":"w"},{"slug":"only"},{"window":"w2"}])");
    auto choices = S::legacyWindowChoices(standard(), catalog());
    EXPECT_EQ(choices.pinnedKeys, Ids{"p|w"});
    EXPECT_EQ(choices.labelKeys, (Ids{"claude-subscription|Current session", "claude-subscription|Weekly",
                                      "zeta-unknown |a", "zeta-unknown |b"}));
    EXPECT_TRUE(choices.hiddenKeys.empty());  // every claude window listed; the empty list hides nothing

    // One value of another shape voids the whole dictionary; so does one pin
    // with a non-text member.
    storeLabels({{"claude-subscription", QStringList{"Weekly"}}, {"chatgpt-subscription", 3}});
    storePins(R"([{"slug":"p","window":"w"},{"slug":"q","window":1}])");
    choices = S::legacyWindowChoices(standard(), catalog());
    EXPECT_TRUE(choices.labelKeys.empty());
    EXPECT_TRUE(choices.hiddenKeys.empty());
    EXPECT_TRUE(choices.pinnedKeys.empty());
    storePins("not json");
    EXPECT_TRUE(S::legacyWindowChoices(standard(), catalog()).pinnedKeys.empty());

    storeLabels({{"claude-subscription", QStringList{"Current session"}}});
    EXPECT_EQ(S::legacyWindowChoices(standard(), catalog()).hiddenKeys, Ids{"claude:weekly"});
}

TEST_F(StoreTest, WindowOperationsStoreAndPublish) {
    auto store = makeStore();
    store->showAllWindows();
    EXPECT_EQ(store->windowSelection(), WindowDisplaySelection());
    EXPECT_EQ(stored().windowSelection, WindowDisplaySelection());
    EXPECT_EQ(selectionSignals, 1);

    store->selectWindows({"claude:weekly", "nope"}, catalog());
    EXPECT_EQ(store->windowSelection()->orderedIDs, (Ids{"claude:weekly", "claude:session", "codex:session"}));
    EXPECT_EQ(store->windowSelection()->hiddenIDs, (std::set<std::string>{"claude:session", "codex:session"}));

    const auto before = store->windowSelection();
    const int signalsBefore = selectionSignals;
    store->setWindowVisibility({"missing"}, true, catalog());
    EXPECT_EQ(store->windowSelection(), before);
    EXPECT_EQ(selectionSignals, signalsBefore + 1);  // stored and published even so

    store->setWindowVisibility({"codex:session", " claude:session"}, true, catalog());
    EXPECT_EQ(store->windowSelection()->hiddenIDs, std::set<std::string>{"claude:session"});
    store->setWindowVisibility({"codex:session"}, true, {});  // no catalogue, no change
    EXPECT_EQ(stored().windowSelection, store->windowSelection());
    EXPECT_EQ(makeStore()->windowSelection(), store->windowSelection());
}

TEST_F(StoreTest, AnotherProcessSavingBetweenReconciliationsKeepsItsOrder) {
    storeLabels({{"claude-subscription", QStringList{"Weekly"}}});
    auto store = makeStore();
    store->reconcileWindows(catalog());
    ASSERT_TRUE(stored().windowSelection);

    ASSERT_EQ(other({"save-order", "nextReset"}), 0);
    const auto afterHelper = groupStamp();
    store->reconcileWindows(catalog());
    EXPECT_EQ(groupStamp(), afterHelper);
    EXPECT_EQ(stored().sortOrder, ProviderSortOrder::nextReset);
    EXPECT_EQ(group().stringValue(keyText(provider_sort_order::defaultsKey)), QString("nextReset"));
}

// The other process stores a window choice while this store is between
// reading the document and storing the selection it worked out from it (the
// step runs where its update begins), or after this store last read it: the
// other's choice stands and is built on.
TEST_F(StoreTest, AWindowChoiceAnotherProcessStoresMeanwhileStands) {
    storeLabels({{"claude-subscription", QStringList{"Weekly"}}});
    auto store = makeStore();
    int steps = 0;
    group().setBeforeUpdate([&] {
        if (steps++ == 0) {
            ASSERT_EQ(other({"store-selection", "codex:session,claude:weekly", "claude:session"}), 0);
        }
    });
    // Left alone, this would store the choice migrated from the labels.
    store->reconcileWindows(catalog());
    group().setBeforeUpdate({});
    EXPECT_EQ(steps, 2);  // the first write was given up, the second made
    ASSERT_TRUE(stored().windowSelection);
    EXPECT_EQ(stored().windowSelection->orderedIDs, (Ids{"codex:session", "claude:weekly", "claude:session"}));
    EXPECT_EQ(stored().windowSelection->hiddenIDs, std::set<std::string>{"claude:session"});
    EXPECT_EQ(store->windowSelection(), stored().windowSelection);

    // Stored after this store's last read: showing every window keeps the
    // other's order instead of this store's earlier one.
    ASSERT_EQ(other({"store-selection", "claude:session,claude:weekly,codex:session", "codex:session"}), 0);
    store->showAllWindows();
    EXPECT_EQ(stored().windowSelection->orderedIDs, (Ids{"claude:session", "claude:weekly", "codex:session"}));
    EXPECT_TRUE(stored().windowSelection->hiddenIDs.empty());
    EXPECT_EQ(store->windowSelection(), stored().windowSelection);
}

TEST_F(StoreTest, CreatedOverTheStorageContextsSuites) {
    const auto& context = CorvaneStorageContext::current();
    auto store = ProviderSortPreferenceStore::create(context);
    store->setOrder(ProviderSortOrder::newestChange);
    auto suite = context.namedDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
    ASSERT_TRUE(suite);
    EXPECT_EQ(SurfacePreferencesStore(suite).load().sortOrder, ProviderSortOrder::newestChange);
    EXPECT_TRUE(context.containsInTestRoot(suite->filePath().toStdString()));
}

}  // namespace
}  // namespace corvane
