/*
 * Rebuilds the usage-truth sidecar of a persisted state and works out how old the stored readings
 * are. The rebuild encodes the state without its sidecar, hands those bytes to a builder and
 * attaches the result if it parses. The freshness queries gather the read dates of the providers
 * that pass a filter, keep the latest and measure it against a time the caller passes in. Nothing
 * is kept between calls.
 */
#include "shared/store/UsageTruthAdapter.h"


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace corvane {

namespace UsageTruthV2LegacyAdapter {

// The fraction comes from the raw tick count, so this relies on Date counting in milliseconds.
std::string millisecondTimeText(Date date) {
    const std::string whole = isoDateString(date);  // ...:SSZ
    auto ms = date.time_since_epoch().count() % 1000;
    // The remainder keeps the sign of the count, so a time before 1970 needs the shift: -250
    // becomes 750.
    if (ms < 0) ms += 1000;
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms));
    // Cuts the final Z and puts it back after the fraction: 42 ms turns "12:00:05Z" into
    // "12:00:05.042Z".
    return whole.substr(0, whole.size() - 1) + fraction + "Z";
}

CorvanePersistedState rebuildingUsageTruthV2(const CorvanePersistedState& state, Date snapshotContentAt,
                                             Date snapshotTransportAt, const UsageTruthSidecarBuilder& builder) {
    // The old sidecar goes first, so the builder never sees it and each early return yields a
    // state with no sidecar instead of an outdated one.
    CorvanePersistedState base = state.replacingUsageTruthV2(std::nullopt);
    auto encoded = encodePersistedState(base);
    if (!encoded || !builder) return base;
    // The encoder refuses text that is not UTF-8, so the bytes are valid text.
    BuildOutcome outcome;
    try {
        outcome = builder(*encoded.bytes, millisecondTimeText(snapshotContentAt),
                          millisecondTimeText(snapshotTransportAt));
    } catch (...) {
        return base;  // a failing builder must not stop the save
    }
    if (outcome.outcome != BuildOutcome::Case::built) return base;
    auto sidecar = CorvaneOpaqueJSONValue::parse(outcome.rawJSON);
    if (!sidecar) return base;
    return base.replacingUsageTruthV2(std::move(sidecar.value));
}

}  // namespace UsageTruthV2LegacyAdapter

namespace SnapshotFreshness {

std::vector<Date> contentReadDates(const Provider& provider) {
    std::vector<Date> dates;
    for (const auto& [key, state] : provider.windowStates) dates.push_back(state.lastReadAt);
    if (provider.usageState) dates.push_back(provider.usageState->lastReadAt);
    if (provider.quotaWallet) dates.push_back(provider.quotaWallet->refreshedAt);
    if (provider.apiSpendFetchedAt) dates.push_back(*provider.apiSpendFetchedAt);
    return dates;
}

namespace {
template <class Pred>
std::optional<Date> latest(const std::vector<Provider>& providers, Pred include) {
    // Stays empty when no provider matches or the matching ones hold no dates.
    std::optional<Date> best;
    for (const auto& p : providers) {
        if (!include(p)) continue;
        for (Date d : contentReadDates(p))
            if (!best || d > *best) best = d;
    }
    return best;
}
}  // namespace

std::optional<Date> latestContentReadAt(const std::vector<Provider>& providers) {
    return latest(providers, [](const Provider&) { return true; });
}
std::optional<Date> latestEnabledContentReadAt(const std::vector<Provider>& providers) {
    return latest(providers, [](const Provider& p) { return p.enabled; });
}
std::optional<Date> latestContentReadAt(const CorvanePersistedState& state) {
    return latestContentReadAt(state.providers);
}
std::optional<Date> latestContentReadAt(std::string_view stateBytes) {
    auto decoded = decodePersistedState(stateBytes);
    // Undecodable bytes give the same empty answer as a state without readings.
    if (!decoded) return std::nullopt;
    return latestContentReadAt(*decoded.state);
}
std::optional<Date> contentReadAt(const std::string& slug, const std::vector<Provider>& providers) {
    return latest(providers, [&](const Provider& p) { return p.slug == slug; });
}
std::optional<Date> contentReadAt(const std::string& slug, const CorvanePersistedState& state) {
    return contentReadAt(slug, state.providers);
}

namespace {
double secondsBetween(Date later, Date earlier) {
    return std::chrono::duration<double>(later - earlier).count();
}
}  // namespace

bool isProviderStale(const std::string& slug, const std::vector<Provider>& providers, Date now, double threshold) {
    auto read = contentReadAt(slug, providers);
    // A provider that was never read has no age, so it does not count as stale.
    if (!read) return false;
    return secondsBetween(now, *read) > threshold;
}

double staleContentThreshold(double refreshIntervalMin) {
    // NaN must go here: std::max would return it, and every later comparison with it would be
    // false.
    double interval = (std::isnan(refreshIntervalMin) || refreshIntervalMin < 0) ? 0 : refreshIntervalMin;
    // Three refresh intervals in seconds, with the fallback as the lower limit; 10 minutes gives
    // 1800 unless the fallback is larger.
    return std::max(interval * 60 * 3, fallbackStaleContentThreshold);
}

bool providerIsMeaningfullyStalerThanHeadline(const std::string& slug, const std::vector<Provider>& providers,
                                              Date now, double refreshIntervalMin) {
    auto read = contentReadAt(slug, providers);
    auto headline = latestContentReadAt(providers);
    if (!read || !headline || !(*read < *headline)) return false;
    const double t = staleContentThreshold(refreshIntervalMin);
    // Both the age and the lag behind the newest reading must exceed the threshold. At 900 s, a
    // reading 1000 s old beside a headline 200 s old lags by only 800 s and does not count.
    return secondsBetween(now, *read) > t && secondsBetween(*headline, *read) > t;
}

std::optional<std::string> overviewHeadline(std::optional<Date> transportAt, std::optional<Date> dataReadAt, Date now,
                                            const std::string& transportVerb) {
    auto minutes = [&](Date t) {
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - t).count();
        const long long m = seconds / 60;
        // Whole minutes, rounded down: 119 s shows as 1m. A time ahead of now shows as 0m.
        return m < 0 ? 0LL : m;
    };
    std::optional<std::string> transport, data;
    if (transportAt) transport = transportVerb + " " + std::to_string(minutes(*transportAt)) + "m ago";
    if (dataReadAt) data = "data " + std::to_string(minutes(*dataReadAt)) + "m old";
    if (transport && data) return *transport + " \u00B7 " + *data;
    if (transport) return transport;
    return data;
}

}  // namespace SnapshotFreshness
}  // namespace corvane
