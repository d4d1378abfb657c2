#pragma once
// What the rules-run tests share: a committed carrier made by the real core
// (a provider state with Claude windows at given fractions, its usage-truth
// sidecar built by the core and its mobile sidecar back-filled by it), and
// this installation's digests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "shared/bindings/CoreFunctions.h"
#include "shared/bindings/NotificationsFunctions.h"
#include "shared/rules/NotificationsV2Identity.h"
#include "shared/store/PersistedState.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane::rules_testing {

inline Date secondsFromNow(double seconds) { return dateFromSecondsSince1970(secondsSince1970(dateNow()) + seconds); }

// The provider state as the store writes it: window label -> used fraction
// ("5h" is the five-hour window, "7d" the weekly one).
inline std::string stateJson(const std::map<std::string, double>& windows) {
    std::map<std::string, UsageState> states;
    for (const auto& [label, fraction] : windows) {
        UsageState reading;
        reading.lastReadAt = secondsFromNow(-120);
        reading.confidence = Confidence::official;
        reading.directPercent = fraction;
        const bool session = label == "5h";
        reading.windowKey = session ? "five_hour" : "seven_day";
        reading.limitWindowSeconds = session ? 18000 : 604800;
        reading.resetAt = secondsFromNow(session ? 3600 : 3 * 86400);
        states[label] = reading;
    }
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = "claude-subscription";
    init.displayName = "Claude";
    init.windowStates = std::move(states);
    const auto state = CorvanePersistedState::make({Provider(init)}, 100, true, PrivacyMode{}, std::string("USD"), 5,
                                                   {}, {}, {}, std::nullopt);
    const auto bytes = encodePersistedState(state);
    EXPECT_TRUE(bytes) << (bytes.error ? bytes.error->message : "");
    if (!bytes) return {};
    const auto at = UsageTruthV2LegacyAdapter::millisecondTimeText(secondsFromNow(-60));
    const auto built = buildUsageTruthV2FromLegacyStateJson(*bytes.bytes, at, at);
    EXPECT_TRUE(built.is<UsageTruthV2BuildResult::Built>());
    if (!built.is<UsageTruthV2BuildResult::Built>()) return {};
    auto carrier = nlohmann::json::parse(*bytes.bytes);
    carrier["usageTruthV2"] = nlohmann::json::parse(built.as<UsageTruthV2BuildResult::Built>().rawJson);
    return carrier.dump();
}

inline std::string carrier(const std::map<std::string, double>& windows) {
    const auto filled = backfillCarrierMobileSnapshotV3(stateJson(windows));
    EXPECT_TRUE(filled.is<MobileCarrierBackfillResult::Backfilled>());
    if (!filled.is<MobileCarrierBackfillResult::Backfilled>()) return {};
    return filled.as<MobileCarrierBackfillResult::Backfilled>().rawJson;
}

inline NotificationsV2Identity identity() {
    using namespace NotificationsV2IdentityResolver;
    return {notificationsV2AccountScope(std::string(accountScopeInputPrefix) + "account-1"),
            notificationsV2DeviceDigest(std::string(deviceDigestInputPrefix) + "DEVICE-1")};
}

}  // namespace corvane::rules_testing
