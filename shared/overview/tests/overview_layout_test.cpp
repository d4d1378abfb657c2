// The layout store on real suite files, and the provider order memo.
#include "shared/overview/OverviewLayout.h"
#include "shared/overview/OverviewProviderOrder.h"

#include <gtest/gtest.h>

#include <QFile>

#include "testing/test_root.h"

namespace corvane {
namespace {

using LayoutSection = OverviewSection;
using Slugs = std::vector<std::string>;

// Takes the store's key constants, plain character strings, into the QString form that
// UserDefaults expects.
QString keyOf(const char* key) { return QString::fromLatin1(key); }

// Gives each test its own folder under a temporary directory, so the values one test saves are not
// there for the next. The store under test and the checks each open the suite for themselves.
class LayoutStoreTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
    }
    // Opens the suite again at each call with the same name and folder. Tests use it to plant
    // values before a store is built and to look at what was saved without going through the
    // store's own getters.
    platform::UserDefaults suite() { return *platform::UserDefaults::open("standard", folder_); }
    // Returns the raw content of the suite's file, or an empty array when it can't be opened. Two
    // equal results around a call show that the call left the stored content as it was.
    QByteArray bytes() {
        QFile f(suite().filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString folder_;
};

// A new store saves the empty hidden list and the seeded flag and nothing else. Order, layout
// option, hidden tiles and provider order are answered from defaults, so the exact count of two
// fails if one of those defaults gets written at start.
TEST_F(LayoutStoreTest, FreshSuiteSeedsExactlyTwoKeys) {
    OverviewLayoutStore store(suite());
    EXPECT_EQ(store.order(), overview_section::allCases());
    EXPECT_TRUE(store.hidden().empty());
    EXPECT_EQ(store.layoutOption(), OverviewLayoutOption::automatic);
    EXPECT_TRUE(store.hiddenTiles().empty());
    EXPECT_TRUE(store.providerOrder().empty());
    auto d = suite();
    EXPECT_EQ(d.keys().size(), 2);
    EXPECT_EQ(d.stringListValue(keyOf(OverviewLayoutStore::hiddenKey)), QStringList());
    EXPECT_EQ(d.boolValue(keyOf(OverviewLayoutStore::seededKey)), true);
}

// The values are planted before the store is built, because it reads them on construction. Names
// it doesn't know are dropped, and sections missing from the saved order are appended in their
// default order: apiSpend and budget stay in front, then subscriptionUsage, monthToDate and
// extraCredits follow.
TEST_F(LayoutStoreTest, LoadingCompletesOrderAndFallsBack) {
    auto d = suite();
    d.setStringList(keyOf(OverviewLayoutStore::orderKey), {"apiSpend", "nonsense", "budget"});
    d.setString(keyOf(OverviewLayoutStore::layoutOptionKey), "fourColumns");
    d.setStringList(keyOf(OverviewLayoutStore::hiddenTilesKey), {"spend", "bogus"});
    OverviewLayoutStore store(suite());
    EXPECT_EQ(store.order(), (std::vector<LayoutSection>{LayoutSection::apiSpend, LayoutSection::budget, LayoutSection::subscriptionUsage, LayoutSection::monthToDate,
                                             LayoutSection::extraCredits}));
    // An unknown layout name such as fourColumns falls back to automatic instead of failing the
    // load.
    EXPECT_EQ(store.layoutOption(), OverviewLayoutOption::automatic);
    EXPECT_EQ(store.hiddenTiles(), std::set<OverviewTile>{OverviewTile::spend});
}

TEST_F(LayoutStoreTest, MovesSwapAndStopAtTheEnds) {
    OverviewLayoutStore store(suite());
    // Taken after the store is built, since building it already writes the seeded keys. The two
    // moves past the ends must then leave the file byte for byte the same.
    const auto before = bytes();
    EXPECT_FALSE(store.canMove(LayoutSection::subscriptionUsage, -1));
    store.move(LayoutSection::subscriptionUsage, -1);
    store.move(LayoutSection::apiSpend, 1);
    EXPECT_EQ(bytes(), before);
    // A move swaps two places and does not shift those between. From subscriptionUsage,
    // monthToDate, budget, a step of 2 swaps indexes 0 and 2 and gives budget, monthToDate,
    // subscriptionUsage; taking out and inserting would have put monthToDate first.
    store.move(LayoutSection::subscriptionUsage, 2);
    EXPECT_EQ(store.order(), (std::vector<LayoutSection>{LayoutSection::budget, LayoutSection::monthToDate, LayoutSection::subscriptionUsage, LayoutSection::extraCredits,
                                             LayoutSection::apiSpend}));
    // A second store on the same suite must read the same order, which shows the move was saved
    // and not just held in memory.
    EXPECT_EQ(OverviewLayoutStore(suite()).order(), store.order());

    // The tiles are hidden as sync, then heroGauge, but stored as heroGauge, sync: the saved list
    // does not follow the order of the calls.
    store.setTileVisible(false, OverviewTile::sync);
    store.setTileVisible(false, OverviewTile::heroGauge);
    EXPECT_EQ(suite().stringListValue(keyOf(OverviewLayoutStore::hiddenTilesKey)), (QStringList{"heroGauge", "sync"}));
    store.toggleVisibility(LayoutSection::budget);
    EXPECT_FALSE(store.isVisible(LayoutSection::budget));
    store.setLayoutOption(OverviewLayoutOption::twoColumns);
    EXPECT_EQ(suite().stringValue(keyOf(OverviewLayoutStore::layoutOptionKey)), QString("twoColumns"));
}

TEST_F(LayoutStoreTest, ProviderOrderResolvesAndMovesOnlyPresentSlugs) {
    // X stands for a provider that is saved but no longer present. Resolving against A, B, C keeps
    // the saved B, A, skips X and appends C, which has no saved place.
    suite().setStringList(keyOf(OverviewLayoutStore::providerOrderKey), {"B", "X", "A"});
    OverviewLayoutStore store(suite());
    EXPECT_EQ(store.resolvedProviderOrder({"A", "B", "C"}), (Slugs{"B", "A", "C"}));
    EXPECT_FALSE(store.canMoveProvider("B", -1, {"A", "B", "C"}));
    EXPECT_FALSE(store.canMoveProvider("X", 1, {"A", "B", "C"}));
    // The move works on the resolved order B, A, C and saves the result whole, so A, B, C replaces
    // the stored list and X is gone from it.
    store.moveProvider("A", -1, {"A", "B", "C"});
    EXPECT_EQ(suite().stringListValue(keyOf(OverviewLayoutStore::providerOrderKey)), (QStringList{"A", "B", "C"}));

    // Without a saved order the present slugs are the starting point: moving C up in A, B, C gives
    // A, C, B.
    OverviewLayoutStore fresh(*platform::UserDefaults::open("other", QString::fromStdString(makeTempDir().string())));
    fresh.moveProvider("C", -1, {"A", "B", "C"});
    EXPECT_EQ(fresh.providerOrder(), (Slugs{"A", "C", "B"}));
}

TEST_F(LayoutStoreTest, ResetRestoresDefaultsAndKeepsTheSeededFlag) {
    OverviewLayoutStore store(suite());
    // Each of the five settings is first taken off its default, so that the checks after the reset
    // can't pass on untouched values.
    store.move(LayoutSection::budget, -1);
    store.setVisible(false, LayoutSection::apiSpend);
    store.setTileVisible(false, OverviewTile::status);
    store.setLayoutOption(OverviewLayoutOption::threeColumns);
    store.moveProvider("b", -1, {"a", "b"});
    store.resetToDefault();
    auto d = suite();
    // A reset stores the defaults explicitly instead of removing the keys: the full section order,
    // empty lists and the name auto. The seeded flag stays true.
    EXPECT_EQ(d.stringListValue(keyOf(OverviewLayoutStore::orderKey)),
              (QStringList{"subscriptionUsage", "monthToDate", "budget", "extraCredits", "apiSpend"}));
    EXPECT_EQ(d.stringListValue(keyOf(OverviewLayoutStore::hiddenKey)), QStringList());
    EXPECT_EQ(d.stringValue(keyOf(OverviewLayoutStore::layoutOptionKey)), QString("auto"));
    EXPECT_EQ(d.stringListValue(keyOf(OverviewLayoutStore::hiddenTilesKey)), QStringList());
    EXPECT_EQ(d.stringListValue(keyOf(OverviewLayoutStore::providerOrderKey)), QStringList());
    EXPECT_EQ(d.boolValue(keyOf(OverviewLayoutStore::seededKey)), true);
}

// Builds a provider with one 5h window, read at 1000 s and resetting at 5000 s, with the given
// fraction used. A now of 2000 s therefore falls inside the window.
Provider layoutProvider(const std::string& slug, double used = 0) {
    ProviderInit init;
    init.slug = slug;
    init.displayName = slug;
    init.windowStates["5h"] = UsageState(0, dateFromSecondsSince1970(1000), Confidence::official, std::nullopt,
                                         dateFromSecondsSince1970(5000), used);
    return Provider(init);
}

Slugs slugsOf(const std::vector<Provider>& providers) {
    Slugs out;
    for (const auto& p : providers) out.push_back(p.slug);
    return out;
}

TEST(OverviewProviderOrderTest, MemoComputesOncePerInputs) {
    OverviewProviderOrderMemo memo;
    OverviewProviderOrderMemo::Inputs in{{layoutProvider("a"), layoutProvider("b")}, {}, {}, ProviderSortOrder::defaultOrder,
                                         {}, {}, dateFromSecondsSince1970(100)};
    auto compute = [](const auto& i) { return overviewProviderOrder(i, {"a", "b"}, {}); };
    // The same inputs twice must run the compute function once. The time is one of the inputs, so
    // going from 100 s to 160 s brings the count to 2 though the providers are unchanged.
    memo.providers(in, compute);
    memo.providers(in, compute);
    EXPECT_EQ(memo.computeCount(), 1);
    in.now = dateFromSecondsSince1970(160);
    memo.providers(in, compute);
    EXPECT_EQ(memo.computeCount(), 2);
}

TEST(OverviewProviderOrderTest, DefaultFollowsTheResolvedOrderOtherSortsTheListSort) {
    // The fractions are out of order on purpose: sorted by use they give a, c, b or b, c, a, which
    // match neither the store order a, b, c nor the resolved order b, a, c.
    const std::vector<Provider> providers = {layoutProvider("a", 0.2), layoutProvider("b", 0.9), layoutProvider("c", 0.5)};
    const Date now = dateFromSecondsSince1970(2000);
    OverviewProviderOrderMemo::Inputs in{providers, {}, {"b"}, ProviderSortOrder::defaultOrder, {}, {}, now};
    // A saved order naming one provider: it comes first, the rest in store order.
    EXPECT_EQ(slugsOf(overviewProviderOrder(in, {"b", "a", "c"}, {})), (Slugs{"b", "a", "c"}));
    // With an empty resolved order the providers stay as they were passed in.
    EXPECT_EQ(slugsOf(overviewProviderOrder(in, {}, {})), (Slugs{"a", "b", "c"}));
    for (auto order : provider_sort_order::allCases()) {
        if (order == ProviderSortOrder::defaultOrder) continue;
        in.sortOrder = order;
        // For the other sort orders the function must agree with ProviderListSort for the same
        // arguments, so the expected order is computed and not written out.
        EXPECT_EQ(overviewProviderOrder(in, {"b", "a", "c"}, {}),
                  ProviderListSort::sort(providers, {"b", "a", "c"}, order, {}, now))
            << provider_sort_order::rawValue(order);
        // Every order must also cope with no providers at all. The list is put back afterwards
        // because the next turn of the loop uses the same inputs.
        in.providers.clear();
        EXPECT_TRUE(overviewProviderOrder(in, {}, {}).empty());
        in.providers = providers;
    }
}

}  // namespace
}  // namespace corvane
