#pragma once
// How far a provider's figures can be trusted, and the one data-state banner a
// screen shows above them. Pure values; callable from any thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shared/model/JsonCoding.h"

namespace corvane {

enum class ProviderDataAvailability { unknown, available, needsReauth, stale, temporarilyUnavailable, neverFetched };

namespace provider_data_availability {

inline constexpr double defaultLocalStalenessHorizon = 900;  // seconds

// The horizon for readings refreshed every `refreshIntervalMinutes`: two
// intervals, never less than the default, so a reading that is only waiting
// for its next refresh does not read as stale.
double localStalenessHorizon(double refreshIntervalMinutes);

// What is known locally about one configured provider.
struct LocalSignals {
    bool isEnabled = false;
    bool hasEverFetched = false;
    bool hasExpiredSession = false;
    std::optional<Date> lastReadAt;
    bool operator==(const LocalSignals&) const = default;
};

std::vector<ProviderDataAvailability> allCases();
std::string rawValue(ProviderDataAvailability value);
std::optional<ProviderDataAvailability> fromRawValue(const std::string& text);
// Switched off, expired session, never read, then the age against the horizon.
ProviderDataAvailability resolve(const LocalSignals& local, Date now,
                                 double stalenessHorizon = defaultLocalStalenessHorizon);
// The phone snapshot's spelling, exact and case-sensitive; "active" is available.
ProviderDataAvailability fromV3Spelling(const std::string& spelling);

}  // namespace provider_data_availability

struct CorvaneDataStateBanner {
    enum class Kind { desktopUpgradeRequired, needsReauth, temporarilyUnavailable, stale, waitingForDesktop };

    Kind kind = Kind::stale;
    std::vector<std::string> providerKeys;  // ascending, each once

    static std::vector<Kind> allKinds();
    static std::string rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const std::string& text);

    QString title() const;
    QString message() const;
    std::string symbolName() const;
    int severityRank() const;

    bool operator==(const CorvaneDataStateBanner&) const = default;
};

namespace data_state_banner_policy {

// Most severe first.
const std::vector<CorvaneDataStateBanner::Kind>& severityOrder();

// At most one banner: the most severe kind present, naming only its providers.
std::optional<CorvaneDataStateBanner> banner(
    const std::map<std::string, ProviderDataAvailability>& availabilityByProviderKey, bool desktopUpgradeRequired);

}  // namespace data_state_banner_policy

}  // namespace corvane
