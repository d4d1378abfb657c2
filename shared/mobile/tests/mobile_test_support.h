/*
 * Each stage works on the output of the one before: the state is encoded to JSON, the usage truth
 * is built from those bytes and put in as "usageTruthV2", and the back-fill takes that whole
 * carrier. Times are relative to the clock, so two calls give different carriers.
 */
#pragma once
// A committed carrier as the desktop delivers it, made by the real core: a
// provider state with one Claude window, its usage-truth sidecar from the
// core's legacy-state builder and its mobile sidecar from the core's
// back-fill.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shared/bindings/CoreFunctions.h"
#include "shared/store/PersistedState.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane::mobile_testing {

inline Date secondsAgo(double seconds) { return dateFromSecondsSince1970(secondsSince1970(dateNow()) - seconds); }

inline nlohmann::json realCarrier() {
    UsageState reading;
    reading.lastReadAt = secondsAgo(120);
    reading.confidence = Confidence::official;
    reading.directPercent = 0.42;
    reading.windowKey = "five_hour";
    reading.limitWindowSeconds = 18000;
    reading.resetAt = dateFromSecondsSince1970(secondsSince1970(dateNow()) + 3600);
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = "claude-subscription";
    init.displayName = "Claude";
    init.windowStates = {{"5h", reading}};
    const auto state = CorvanePersistedState::make({Provider(init)}, 100, true, PrivacyMode{}, std::string("USD"), 5,
                                                   {}, {}, {}, std::nullopt);
    const auto bytes = encodePersistedState(state);
    EXPECT_TRUE(bytes) << (bytes.error ? bytes.error->message : "");
    // The fatal gtest assertions cannot be used in a function that returns a value, so each stage
    // records its failure and returns an empty value, which the caller has to check for.
    if (!bytes) return {};

    // One minute ago lies after the reading, taken two minutes ago, and before now.
    const auto at = UsageTruthV2LegacyAdapter::millisecondTimeText(secondsAgo(60));
    const auto built = buildUsageTruthV2FromLegacyStateJson(*bytes.bytes, at, at);
    EXPECT_TRUE(built.is<UsageTruthV2BuildResult::Built>());
    if (!built.is<UsageTruthV2BuildResult::Built>()) return {};
    auto carrier = nlohmann::json::parse(*bytes.bytes);
    carrier["usageTruthV2"] = nlohmann::json::parse(built.as<UsageTruthV2BuildResult::Built>().rawJson);

    const auto filled = backfillCarrierMobileSnapshotV3(carrier.dump());
    EXPECT_TRUE(filled.is<MobileCarrierBackfillResult::Backfilled>());
    if (!filled.is<MobileCarrierBackfillResult::Backfilled>()) return {};
    return nlohmann::json::parse(filled.as<MobileCarrierBackfillResult::Backfilled>().rawJson);
}

}  // namespace corvane::mobile_testing
