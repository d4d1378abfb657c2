// The widget's snapshot built from the store: privacy switches, activity and
// staleness, window order, currency conversion and the time-to-limit forecast
// over the time since the window's previous recorded reading or the interval.
#include "app/refresh/tests/refresh_test_support.h"

#include <cmath>

#include "shared/model/CurrencyFX.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {
namespace {

using std::chrono::seconds;
using testing::RefreshTest;

const Date snapshotNow = *parseIsoDate("2026-01-05T14:00:00Z");

UsageState window(double percent, std::optional<std::int64_t> length = std::nullopt) {
    UsageState s;
    s.directPercent = percent;
    s.limitWindowSeconds = length;
    s.resetAt = snapshotNow + seconds(3 * 3600);
    s.lastReadAt = snapshotNow - seconds(5);
    return s;
}

class SpendSnapshotAssemblyTest : public RefreshTest {
protected:
    void SetUp() override {
        RefreshTest::SetUp();
        Provider& claude = addProvider(ProviderKind::subscription, "claude-subscription");
        claude.monthlyPriceUSD = 20;
        claude.monthlyPriceSource = MonthlyPriceSource::fetched;
        claude.windowStates = {{"Weekly · Sonnet only", window(0.2, 604800)},
                               {"Current session (5h)", window(0.6, 18000)},
                               {"Weekly · All models", window(0.3, 604800)}};
        claude.claudeAiUsageError = "usage endpoint said 500";
        claude.extraUsage = ExtraUsageState(true, 100, 39.5, snapshotNow, std::nullopt, "PLN");
        claude.quotaWallet = QuotaWalletState{.creditsBalance = "12.50", .refreshedAt = snapshotNow, .source = "test"};
        Provider& openai = addProvider(ProviderKind::api, "openai-api", "openai_admin_key");
        openai.apiSpendMTD = 10;
        openai.apiSpendError = "partial page";
        Provider& anthropic = addProvider(ProviderKind::api, "anthropic-api", "anthropic_admin_key", false);
        anthropic.apiSpendMTD = 5;
        addProvider(ProviderKind::subscription, "chatgpt-subscription");
        useProviders();
        store->setMonthlyBudgetUSD(100);
        store->setBudgetMonitoringEnabled(true);
    }

    SpendSnapshot assemble(const std::map<std::string, double>& previousPercents = {}) {
        auto deps = dependencies();
        deps.clock = [] { return snapshotNow; };
        UsageRefresher refresher(std::move(deps));
        return refresher.makeSpendSnapshot(*store, previousPercents);
    }

    const SpendSnapshot::SnapshotProvider& provider(const SpendSnapshot& s, const std::string& slug) {
        for (const auto& p : s.providers())
            if (p.slug() == slug) return p;
        throw std::runtime_error("no provider " + slug);
    }

    // One hourly sample of the five-hour window, `ago` before now.
    void recordSessionReading(seconds ago, double percent) {
        SpendSnapshot::SnapshotWindow w({.label = "Current session (5h)", .percent = percent, .limitWindowSeconds = 18000});
        hourlyUsage.record(
            SpendSnapshot({.writtenAt = snapshotNow - ago,
                           .providers = {SpendSnapshot::SnapshotProvider(
                               {.slug = "claude-subscription", .displayName = "c", .kind = "subscription", .windows = {w}})}}),
            snapshotNow - ago);
    }
};

TEST_F(SpendSnapshotAssemblyTest, PrivacySwitchesDecideWhichMoneyFiguresGoOut) {
    const struct {
        const char* name;
        PrivacyMode privacy;
        bool costsHidden, budgetHidden;
    } cases[] = {
        {"nothing hidden", {}, false, false},
        {"hidden on the widget", {.hideOnWidget = true}, true, true},
        {"costs hidden", {.hideCosts = true}, true, false},
        {"budget hidden", {.hideBudget = true}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->setPrivacy(c.privacy);
        const auto s = assemble();
        const auto& claude = provider(s, "claude-subscription");
        const auto& openai = provider(s, "openai-api");
        EXPECT_EQ(s.writtenAt(), snapshotNow);
        EXPECT_EQ(s.displayCurrency(), "USD");
        if (c.costsHidden) {
            EXPECT_EQ(s.monthlySpend(), 0);
            EXPECT_FALSE(s.fxApplied());
            EXPECT_EQ(claude.monthlyPriceUSD(), 0.0);
            EXPECT_EQ(claude.monthlyPriceSource(), MonthlyPriceSource::userConfirmed);
            EXPECT_EQ(openai.apiSpendMTD(), 0.0);
            EXPECT_EQ(claude.extraUsageSpentMTD(), 0.0);
            EXPECT_EQ(claude.extraUsageCapUSD(), 0.0);
            EXPECT_EQ(claude.quotaWallet()->creditsBalance, std::nullopt);
        } else {
            EXPECT_EQ(s.monthlySpend(), store->monthlySpend());
            EXPECT_GT(s.monthlySpend(), 0);
            EXPECT_TRUE(s.fxApplied());  // the extra usage is in złoty
            EXPECT_EQ(claude.monthlyPriceUSD(), 20.0);
            EXPECT_EQ(claude.monthlyPriceSource(), MonthlyPriceSource::fetched);
            EXPECT_EQ(openai.apiSpendMTD(), 10.0);
            EXPECT_NEAR(*claude.extraUsageSpentMTD(), 10, 1e-9);  // 39.5 PLN at 3.95 a dollar
            EXPECT_NEAR(*claude.extraUsageCapUSD(), 100 / 3.95, 1e-9);
            EXPECT_EQ(claude.quotaWallet()->creditsBalance, "12.50");
        }
        EXPECT_EQ(s.monthlyBudgetUSD(), c.budgetHidden ? 0 : 100);
        EXPECT_EQ(s.budgetMonitoringEnabled(), !c.budgetHidden);
    }
}

TEST_F(SpendSnapshotAssemblyTest, EveryProviderInStoreOrderWithActivityStalenessAndSortedWindows) {
    const auto s = assemble();
    std::vector<std::string> slugs;
    for (const auto& p : s.providers()) slugs.push_back(p.slug());
    EXPECT_EQ(slugs, (std::vector<std::string>{"claude-subscription", "openai-api", "anthropic-api",
                                               "chatgpt-subscription"}));
    const struct {
        const char* slug;
        bool active, stale;
        std::size_t windows;
    } cases[] = {
        {"claude-subscription", true, true, 3},   // windows, a usage error
        {"openai-api", true, false, 0},           // enabled with a spend; a spend error is not staleness
        {"anthropic-api", false, false, 0},       // disabled, still listed
        {"chatgpt-subscription", false, false, 0},  // no windows
    };
    for (const auto& c : cases) {
        const auto& p = provider(s, c.slug);
        EXPECT_EQ(p.isActive(), c.active) << c.slug;
        EXPECT_EQ(p.isStale(), c.stale) << c.slug;
        EXPECT_EQ(p.windows().size(), c.windows) << c.slug;
    }
    std::vector<std::string> labels;
    for (const auto& w : provider(s, "claude-subscription").windows()) labels.push_back(w.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"Current session (5h)", "Weekly · All models", "Weekly · Sonnet only"}));
    const auto& session = provider(s, "claude-subscription").windows()[0];
    EXPECT_EQ(session.percent(), 0.6);
    EXPECT_EQ(session.limitWindowSeconds(), 18000);
    EXPECT_EQ(session.lastReadAt(), snapshotNow - seconds(5));
}

TEST_F(SpendSnapshotAssemblyTest, AmountsAreConvertedIntoTheDisplayCurrency) {
    CorvaneStorageContext::current().standardDefaults().setValue(CurrencyFX::displayCurrencyDefaultsKey, QString("eur"));
    const auto s = assemble();
    EXPECT_EQ(s.displayCurrency(), "EUR");
    EXPECT_NEAR(s.monthlyBudgetUSD(), 92, 1e-9);
    EXPECT_NEAR(*provider(s, "openai-api").apiSpendMTD(), 9.2, 1e-9);
    EXPECT_NEAR(*provider(s, "claude-subscription").extraUsageSpentMTD(), 39.5 / 3.95 * 0.92, 1e-9);
    EXPECT_TRUE(s.fxApplied());
}

// The forecast starts from the window's newest recorded reading 15 minutes
// to six hours old, over the real time since it; without one (none recorded
// yet, or none in that span) from the previous refresh's value over the
// refresh interval.
TEST_F(SpendSnapshotAssemblyTest, TheForecastUsesTheTimeSinceThePreviousReadingOrTheInterval) {
    const std::map<std::string, double> previous = {{"claude-subscription|Current session (5h)", 0.5},
                                                     {"claude-subscription|Weekly · All models", 0.1}};
    auto eta = [&](const std::string& label) {
        const auto s = assemble(previous);
        for (const auto& w : provider(s, "claude-subscription").windows())
            if (w.label() == label) return w.forecastEtaSeconds();
        return std::optional<std::int64_t>(-1);
    };
    // No recorded reading: every 5 minutes is too close for an estimate,
    // every 30 minutes gives one (0.5 -> 0.6 in 1800 s: 2 h to go).
    EXPECT_EQ(eta("Current session (5h)"), std::nullopt);
    store->setRefreshIntervalMin(30);
    EXPECT_EQ(eta("Current session (5h)"), 7200);
    EXPECT_EQ(eta("Weekly · All models"), std::nullopt);   // below half used
    EXPECT_EQ(eta("Weekly · Sonnet only"), std::nullopt);  // no previous value

    // A reading older than six hours is no recent one.
    recordSessionReading(seconds(7 * 3600), 0.4);
    EXPECT_EQ(eta("Current session (5h)"), 7200);

    // Read 900 s ago: 0.5 -> 0.6 is 40 %/h, 1 h to go, whatever the interval.
    recordSessionReading(seconds(900), 0.5);
    EXPECT_EQ(eta("Current session (5h)"), 3600);
    EXPECT_EQ(assemble().menuBarPreviousPercents(), (std::map<std::string, double>{}));

    // A newer reading only 600 s ago, as a refresh every 5 minutes leaves:
    // too close for a speed, it takes nothing away from the one 900 s ago.
    recordSessionReading(seconds(600), 0.55);
    recordSessionReading(seconds(300), 0.58);
    EXPECT_EQ(eta("Current session (5h)"), 3600);
    EXPECT_EQ(assemble(previous).menuBarPreviousPercents(), previous);
}

// Built again over the written file after a person's change (no provider
// read since): each window keeps the forecast written for its reading, even
// though the time since the previous sample has moved on; a window read
// anew since keeps none.
TEST_F(SpendSnapshotAssemblyTest, AfterAChangeEachWindowKeepsTheForecastOfItsReading) {
    store->setRefreshIntervalMin(30);
    const std::map<std::string, double> previous = {{"claude-subscription|Current session (5h)", 0.5}};
    ASSERT_TRUE(SpendSnapshot::write(assemble(previous)));
    const SpendSnapshot written = SpendSnapshot::load();
    auto deps = dependencies();
    deps.clock = [] { return snapshotNow + seconds(3600); };
    UsageRefresher later(std::move(deps));
    const auto eta = [&](const SpendSnapshot& s) {
        for (const auto& w : provider(s, "claude-subscription").windows())
            if (w.label() == "Current session (5h)") return w.forecastEtaSeconds();
        return std::optional<std::int64_t>(-1);
    };
    ASSERT_EQ(eta(written), 7200);
    EXPECT_EQ(eta(later.makeSpendSnapshot(*store, written.menuBarPreviousPercents(), &written)), 7200);
    EXPECT_EQ(later.makeSpendSnapshot(*store, written.menuBarPreviousPercents(), &written).menuBarPreviousPercents(),
              previous);
    store->modifyProviders([](auto& all) {
        all[0].windowStates.at("Current session (5h)").lastReadAt = snapshotNow + seconds(1800);
    });
    EXPECT_EQ(eta(later.makeSpendSnapshot(*store, written.menuBarPreviousPercents(), &written)), std::nullopt);
}

}  // namespace
}  // namespace corvane
