#pragma once
// Attaching the core's usage-truth v2 document to a saved state, and how
// fresh the providers' content is.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"
#include "shared/store/PersistedState.h"

namespace corvane {

namespace UsageTruthV2LegacyAdapter {

struct BuildOutcome {
    enum class Case { built, noProjectableContent, invalid };
    Case outcome = Case::invalid;
    std::string rawJSON;  // built only

    static BuildOutcome built(std::string rawJSON) { return {Case::built, std::move(rawJSON)}; }
    static BuildOutcome noProjectableContent() { return {Case::noProjectableContent, {}}; }
    static BuildOutcome invalid() { return {Case::invalid, {}}; }
    bool operator==(const BuildOutcome&) const = default;
};

// (state document JSON, content time, transport time) -> outcome. Runs on
// the persistence queue, never on the main thread; must be thread-safe.
// The real one calls the core's legacy-state builder; it is handed in by the
// refresh flow, so the store itself never depends on the core.
using UsageTruthSidecarBuilder =
    std::function<BuildOutcome(const std::string& legacyStateJson, const std::string& snapshotContentAtIso,
                               const std::string& snapshotTransportAtIso)>;

// "2026-01-05T12:00:00.250Z": UTC, always three fraction digits.
std::string millisecondTimeText(Date date);

// The state without any sidecar it held, plus the sidecar built from exactly
// the document text the builder saw; without one when nothing usable came.
CorvanePersistedState rebuildingUsageTruthV2(const CorvanePersistedState& state, Date snapshotContentAt,
                                             Date snapshotTransportAt, const UsageTruthSidecarBuilder& builder);

}  // namespace UsageTruthV2LegacyAdapter

using UsageTruthSidecarBuilder = UsageTruthV2LegacyAdapter::UsageTruthSidecarBuilder;

namespace SnapshotFreshness {

inline constexpr double fallbackStaleContentThreshold = 1'800;  // seconds

std::vector<Date> contentReadDates(const Provider& provider);
std::optional<Date> latestContentReadAt(const std::vector<Provider>& providers);
// The same over the providers switched on: a switched-off one's readings
// only grow older, and say nothing of whether refreshing works.
std::optional<Date> latestEnabledContentReadAt(const std::vector<Provider>& providers);
std::optional<Date> latestContentReadAt(const CorvanePersistedState& state);
std::optional<Date> latestContentReadAt(std::string_view stateBytes);
std::optional<Date> contentReadAt(const std::string& slug, const std::vector<Provider>& providers);
std::optional<Date> contentReadAt(const std::string& slug, const CorvanePersistedState& state);
bool isProviderStale(const std::string& slug, const std::vector<Provider>& providers, Date now, double threshold);
double staleContentThreshold(double refreshIntervalMin);
bool providerIsMeaningfullyStalerThanHeadline(const std::string& slug, const std::vector<Provider>& providers,
                                              Date now, double refreshIntervalMin);
// "<verb> 1m ago · data 10m old", either part alone, or nothing.
std::optional<std::string> overviewHeadline(std::optional<Date> transportAt, std::optional<Date> dataReadAt,
                                            Date now, const std::string& transportVerb);

}  // namespace SnapshotFreshness

}  // namespace corvane
