/*
 * Builds Today values with plain defaults, so a test states only the fields it cares about. Times
 * hang on one fixed instant, kNow, and fromNow shifts it by seconds, negative for the past.
 * Windows go into a provider and providers into an input, with no check for duplicates or ranges.
 */
#pragma once
// Small builders shared by the Today model tests.
#include <optional>
#include <string>

#include "shared/today/TodayInputModel.h"

namespace corvane::today_testing {

inline Date at(double seconds) { return dateFromSecondsSince1970(seconds); }
inline const Date kNow = at(1'775'000'000);
inline Date fromNow(double seconds) { return dateFromSecondsSince1970(secondsSince1970(kNow) + seconds); }

inline TodayInputWindow window(std::string id, std::optional<std::int64_t> used,
                               TodayValueState state = TodayValueState::known,
                               std::optional<Date> resetsAt = std::nullopt) {
    TodayInputWindow w;
    w.stableWindowID = std::move(id);
    // The same key for each window; tests tell them apart by identity.
    w.windowKey = "five_hour";
    w.usedBasisPoints = used;
    w.usedState = state;
    w.resetsAt = resetsAt;
    return w;
}

inline TodayInputProvider provider(std::string key, std::vector<TodayInputWindow> windows = {},
                                   ProviderDataAvailability availability = ProviderDataAvailability::available) {
    TodayInputProvider p;
    p.providerKey = std::move(key);
    // Reads the member, because key has just been moved from.
    p.displayName = "Name of " + p.providerKey;
    p.availability = availability;
    p.windows = std::move(windows);
    return p;
}

inline TodayInput input(std::vector<TodayInputProvider> providers) {
    TodayInput in;
    in.providers = std::move(providers);
    return in;
}

}  // namespace corvane::today_testing
