// The core reads state.json on its own (LAN daemon, relay): a file this store
// writes must read there field for field.
#include <gtest/gtest.h>

#include <chrono>

#include "core/hostsync/model.h"
#include "shared/model/ProviderCatalog.h"
#include "shared/store/PersistedState.h"

namespace corvane {
namespace {

using namespace std::chrono;
namespace hs = corvane_hostsync::model;

// Date counts milliseconds, so the seconds are multiplied by 1000 first.
Date at(std::int64_t seconds) { return Date(milliseconds(seconds * 1000)); }
// Takes the same seconds number as at(), so a time written through the store's type can be
// compared with what the core reads: at(1'760'000'300) and instant(1'760'000'300) are the same
// moment.
corvane_json::Instant instant(std::int64_t seconds) { return corvane_json::Instant(std::chrono::seconds(seconds)); }

TEST(StoreHostSyncRoundTrip, CoreReadsWhatTheStoreWrote) {
    std::vector<Provider> providers = ProviderCatalog::seedV2();
    ASSERT_GE(providers.size(), 2u);
    Provider& first = providers[0];
    first.enabled = false;
    // The quotes need escaping in JSON and ł takes two bytes in UTF-8, so this name exercises the
    // text handling of both sides.
    first.displayName = "Team \"A\" ł";
    first.monthlyPriceUSD = 20.5;
    // The reset lies 18'000 seconds after the reading (1'760'018'000 - 1'760'000'000), which is
    // the window length given as the last argument.
    first.usageState = UsageState(42, at(1'760'000'000), Confidence::official, std::string("from the API"),
                                  at(1'760'018'000), 0.42, std::string("five_hour"), 18000);
    first.windowStates["seven_day"] =
        UsageState(7, at(1'760'000'100), Confidence::estimated, std::nullopt, at(1'760'600'000), 0.07,
                   std::string("seven_day"), 604800);
    first.apiSpendMTD = 12.25;
    first.apiSpendFetchedAt = at(1'760'000'200);
    first.claudeAiUsageError = "Session expired";

    // The currency goes in as pln and must come back as PLN, since make() brings the code to upper
    // case.
    CorvanePersistedState state = CorvanePersistedState::make(
        providers, 150, true, PrivacyMode{}, std::string("pln"), 10, {{"claude|five_hour", 0.4}},
        {{"claude|five_hour", at(1'760'000'300)}}, {}, std::nullopt);
    PersistedStateEncodeResult encoded = encodePersistedState(state);
    ASSERT_TRUE(encoded) << encoded.error->message;

    // Parses the store's bytes with the core's own, separate set of types, so a key or time format
    // changed on one side alone shows up here.
    auto read = hs::PersistedState::from_json_text(*encoded.bytes);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const hs::PersistedState& core = read.value();

    EXPECT_EQ(core.monthlyBudgetUSD, 150);
    EXPECT_TRUE(core.budgetMonitoringEnabled);
    EXPECT_EQ(core.displayCurrency, std::optional<std::string>("PLN"));
    EXPECT_EQ(core.refreshIntervalMin, 10);
    EXPECT_EQ(core.menuBarPreviousPercents.at("claude|five_hour"), 0.4);
    EXPECT_EQ(core.usageChangedAt.at("claude|five_hour"), instant(1'760'000'300));
    // Must hold before the loop, which pairs the rows by position and would otherwise index past a
    // shorter list. It also means the order of the rows has to survive.
    ASSERT_EQ(core.providers.size(), providers.size());

    for (std::size_t i = 0; i < providers.size(); ++i) {
        const Provider& app = providers[i];
        const hs::Provider& c = core.providers[i];
        SCOPED_TRACE(app.slug);
        // The core keeps the id as text, so upper case without braces is part of the format.
        EXPECT_EQ(c.id, app.id().toString(QUuid::WithoutBraces).toUpper().toStdString());
        EXPECT_EQ(c.slug, app.slug);
        EXPECT_EQ(c.displayName, app.displayName);
        EXPECT_EQ(c.enabled, app.enabled);
        EXPECT_EQ(c.monthlyPriceUSD, app.monthlyPriceUSD);
        EXPECT_EQ(c.priceCurrency, app.priceCurrency);
        EXPECT_EQ(c.vaultKey, app.vaultKey);
        EXPECT_EQ(c.isBeta, app.isBeta);
        EXPECT_EQ(c.apiSpendMTD, app.apiSpendMTD);
        EXPECT_EQ(c.claudeAiUsageError, app.claudeAiUsageError);
        // Only the presence of a reading and the number of windows are compared for each row; the
        // values inside are checked below, for the provider filled in by hand.
        EXPECT_EQ(c.usageState.has_value(), app.usageState.has_value());
        EXPECT_EQ(c.windowStates.size(), app.windowStates.size());
    }

    const hs::Provider& c = core.providers[0];
    ASSERT_TRUE(c.usageState);
    EXPECT_EQ(c.usageState->current, 42);
    EXPECT_EQ(c.usageState->lastReadAt, instant(1'760'000'000));
    EXPECT_EQ(c.usageState->resetAt, instant(1'760'018'000));
    EXPECT_EQ(c.usageState->directPercent, 0.42);
    EXPECT_EQ(c.usageState->windowKey, std::optional<std::string>("five_hour"));
    EXPECT_EQ(c.usageState->limitWindowSeconds, 18000);
    EXPECT_EQ(c.usageState->sourceNote, std::optional<std::string>("from the API"));
    ASSERT_EQ(c.windowStates.count("seven_day"), 1u);
    EXPECT_EQ(c.windowStates.at("seven_day").current, 7);
    EXPECT_EQ(c.apiSpendFetchedAt, instant(1'760'000'200));
}

}  // namespace
}  // namespace corvane
