/*
 * Exercises two helpers: the adapter that rebuilds the usageTruthV2 part of a persisted state
 * through an injected builder, and the functions that date provider data and word its age. The
 * adapter tests pass lambdas as builders, so they can check both the text a builder receives and
 * what its outcome leaves in the state. The freshness tests fix `now` and place reads at offsets
 * from it, so their results do not depend on the real clock.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "shared/store/UsageTruthAdapter.h"
#include "shared/store/tests/test_support.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using store_test::at;
using Outcome = UsageTruthV2LegacyAdapter::BuildOutcome;
namespace A = UsageTruthV2LegacyAdapter;
namespace F = SnapshotFreshness;

// Starts from an older document that carries both a top-level privacyMode and a previous sidecar,
// so the tests can tell a replaced or dropped value from one that was never there.
CorvanePersistedState legacyState() {
    auto s = *decodePersistedState(R"({"providers":[],"privacyMode":true,"usageTruthV2":{"old":1}})").state;
    return s;
}

TEST(UsageTruthAdapterTest, BuilderSeesTheDocumentWithoutSidecarOrLegacySwitch) {
    std::string seen, content, transport;
    auto builder = [&](const std::string& doc, const std::string& c, const std::string& t) {
        seen = doc;
        content = c;
        transport = t;
        // The keys are unsorted and the text has spaces on purpose: the dump compared below comes
        // out compact with "a" first, which shows the sidecar is held as parsed JSON and not as
        // the builder's text.
        return Outcome::built(R"({ "z": 0.1, "a": 2 })");
    };
    auto result = A::rebuildingUsageTruthV2(legacyState(), at("2026-01-05T12:00:00.25Z"),
                                            at("2026-01-05T12:01:00Z"), builder);
    json doc = json::parse(seen);
    EXPECT_FALSE(doc.contains("usageTruthV2"));
    EXPECT_FALSE(doc.contains("privacyMode"));
    // The old switch is not lost: privacyMode true reaches the builder as privacy.hideOnMenuBar
    // true.
    EXPECT_EQ(doc["privacy"]["hideOnMenuBar"], true);
    EXPECT_EQ(content, "2026-01-05T12:00:00.250Z");
    EXPECT_EQ(transport, "2026-01-05T12:01:00.000Z");
    ASSERT_TRUE(result.usageTruthV2);
    EXPECT_EQ(result.usageTruthV2->dump(), R"({"a":2,"z":0.1})");
    EXPECT_FALSE(result.privacyMode);
    // The document the builder saw is exactly the persisted one minus the sidecar.
    EXPECT_EQ(*encodePersistedState(result.replacingUsageTruthV2(std::nullopt)).bytes, seen);
}

TEST(UsageTruthAdapterTest, AnythingButAUsableBuildLeavesNoSidecar) {
    // Two refusals, text that does not parse, an exception and an empty function. The throwing
    // lambda spells out its return type because a body without a return statement would deduce
    // void.
    const A::UsageTruthSidecarBuilder builders[] = {
        [](auto&, auto&, auto&) { return Outcome::noProjectableContent(); },
        [](auto&, auto&, auto&) { return Outcome::invalid(); },
        [](auto&, auto&, auto&) { return Outcome::built("not json {"); },
        [](auto&, auto&, auto&) -> Outcome { throw std::runtime_error("core gone"); },
        {},
    };
    for (const auto& b : builders) {
        auto result = A::rebuildingUsageTruthV2(legacyState(), at("2026-01-05T12:00:00Z"), at("2026-01-05T12:00:00Z"), b);
        // The input state held {"old":1}, so this also shows that a failed build removes the
        // previous sidecar instead of keeping it.
        EXPECT_FALSE(result.usageTruthV2);
        EXPECT_TRUE(result.privacy);
    }
}

TEST(UsageTruthAdapterTest, MillisecondTimeText) {
    // Half a second before the epoch is -500 ms. Division that truncates toward zero would land on
    // second 0 of 1970, so the seconds have to be rounded down.
    EXPECT_EQ(A::millisecondTimeText(at("1969-12-31T23:59:59.5Z")), "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(A::millisecondTimeText(at("2026-01-05T12:00:00.007Z")), "2026-01-05T12:00:00.007Z");
}

TEST(SnapshotFreshnessTest, ContentDatesAndLatest) {
    const Date now = at("2026-01-05T12:00:00Z");
    EXPECT_FALSE(F::latestContentReadAt(std::vector<Provider>{store_test::api("a")}));

    // A disabled provider still counts: its read from 1 hour ago beats the enabled provider's
    // spend fetched 24 hours ago.
    auto disabled = store_test::subscription("old");
    disabled.enabled = false;
    disabled.windowStates["w"] = store_test::window(0.1, now - 1h);
    auto enabled = store_test::api("new");
    enabled.apiSpendFetchedAt = now - 24h;
    EXPECT_EQ(F::latestContentReadAt(std::vector<Provider>{disabled, enabled}), now - 1h);

    // Three sources date one provider: usage state (3 h old), wallet (2 h) and API spend (4 h).
    // The newest, the wallet's, is the provider's date.
    auto p = store_test::subscription("x");
    p.usageState = store_test::window(0.1, now - 3h);
    QuotaWalletState wallet;
    wallet.refreshedAt = now - 2h;
    p.quotaWallet = wallet;
    p.apiSpendFetchedAt = now - 4h;
    EXPECT_EQ(F::contentReadDates(p).size(), 3u);
    EXPECT_EQ(F::contentReadAt("x", std::vector<Provider>{p}), now - 2h);
    // Slugs match case-sensitively, so "X" does not find "x".
    EXPECT_FALSE(F::contentReadAt("X", std::vector<Provider>{p}));

    EXPECT_FALSE(F::latestContentReadAt(std::string_view("{broken")));
}

TEST(SnapshotFreshnessTest, StalenessThresholds) {
    // The expected seconds fit 180 per unit of the argument with a floor of 1800: 15 gives 2700,
    // while 5 would give 900 and is raised. Negative, zero and NaN input also end on the floor.
    EXPECT_EQ(F::staleContentThreshold(-3), 1800);
    EXPECT_EQ(F::staleContentThreshold(0), 1800);
    EXPECT_EQ(F::staleContentThreshold(5), 1800);
    EXPECT_EQ(F::staleContentThreshold(15), 2700);
    EXPECT_EQ(F::staleContentThreshold(20), 3600);
    EXPECT_EQ(F::staleContentThreshold(std::nan("")), 1800);

    const Date now = at("2026-01-05T12:00:00Z");
    auto lagging = store_test::subscription("lag");
    lagging.windowStates["w"] = store_test::window(0.1, now - 40min);
    auto fresh = store_test::subscription("fresh");
    fresh.windowStates["w"] = store_test::window(0.1, now - 5min);
    // The lag is measured against the newest read, not against `now`: 40 min minus 5 min is 35
    // min, over the 30 min threshold. With the other read at 20 min the gap is 20 min, although
    // "lag" itself is as old as before.
    EXPECT_TRUE(F::providerIsMeaningfullyStalerThanHeadline("lag", {lagging, fresh}, now, 5));
    fresh.windowStates["w"].lastReadAt = now - 20min;
    EXPECT_FALSE(F::providerIsMeaningfullyStalerThanHeadline("lag", {lagging, fresh}, now, 5));
    EXPECT_FALSE(F::providerIsMeaningfullyStalerThanHeadline("fresh", {lagging, fresh}, now, 5));

    EXPECT_TRUE(F::isProviderStale("lag", {lagging}, now, 1800));
    EXPECT_FALSE(F::isProviderStale("lag", {lagging}, now, 2400));  // strictly greater
    // An unknown slug has no date to judge and so is not stale, even with a threshold of 0.
    EXPECT_FALSE(F::isProviderStale("missing", {lagging}, now, 0));
}

TEST(SnapshotFreshnessTest, OverviewHeadline) {
    const Date now = at("2026-01-05T12:00:00Z");
    // Ages are cut down to whole minutes, so 90 s reads as 1m. A missing date drops its part
    // together with the separator, and a date in the future reads as 0m.
    EXPECT_EQ(F::overviewHeadline(now - 90s, now - 10min, now, "synced"), "synced 1m ago \u00B7 data 10m old");
    EXPECT_EQ(F::overviewHeadline(std::nullopt, now - 30s, now, "synced"), "data 0m old");
    EXPECT_EQ(F::overviewHeadline(now + 5min, std::nullopt, now, "sent"), "sent 0m ago");
    EXPECT_FALSE(F::overviewHeadline(std::nullopt, std::nullopt, now, "sent"));
}

}  // namespace
}  // namespace corvane
