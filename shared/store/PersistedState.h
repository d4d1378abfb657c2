#pragma once
// The provider state document (state.json): what the store keeps across
// launches, read by the LAN daemon and the relay publisher as well.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"
#include "shared/model/ProviderTypes.h"
#include "shared/store/LimitRenewalLedger.h"
#include "shared/store/OpaqueJSON.h"

namespace corvane {

struct StateFileError {
    enum class Kind {
        notJson,          // not JSON text, or nested too deep
        notAnObject,      // the top level is not an object
        invalidContent,   // a key missing, of the wrong type, or a rejected record
        nonFiniteNumber,  // NaN or an infinity cannot be written
        invalidText,      // a text that is not UTF-8
        refusedLocation,  // outside the allowed storage area
        io,               // reading or writing the file failed
    };
    Kind kind = Kind::io;
    std::string message;
};

const char* toString(StateFileError::Kind kind);

struct CorvanePersistedState {
    std::vector<Provider> providers;
    double monthlyBudgetUSD = 0;
    bool budgetMonitoringEnabled = false;
    std::optional<PrivacyMode> privacy;
    std::optional<bool> privacyMode;
    std::optional<std::string> displayCurrency;
    double refreshIntervalMin = 5;
    std::map<std::string, double> menuBarPreviousPercents;
    std::map<std::string, Date> usageChangedAt;
    std::vector<CorvaneLimitRenewalEvent> recentLimitRenewals;
    std::optional<CorvaneOpaqueJSONValue> usageTruthV2;

    // Never holds privacyMode; a given display currency is normalised.
    static CorvanePersistedState make(std::vector<Provider> providers, double monthlyBudgetUSD,
                                      bool budgetMonitoringEnabled, PrivacyMode privacy,
                                      std::optional<std::string> displayCurrency, double refreshIntervalMin,
                                      std::map<std::string, double> menuBarPreviousPercents,
                                      std::map<std::string, Date> usageChangedAt,
                                      std::vector<CorvaneLimitRenewalEvent> recentLimitRenewals,
                                      std::optional<CorvaneOpaqueJSONValue> usageTruthV2);

    // The same document with privacy resolved, no privacyMode, the display
    // currency normalised and `sidecar` as its usage-truth document.
    CorvanePersistedState replacingUsageTruthV2(std::optional<CorvaneOpaqueJSONValue> sidecar) const;

    PrivacyMode resolvedPrivacy() const;
    std::string resolvedDisplayCurrency() const;

    bool operator==(const CorvanePersistedState&) const = default;
};

struct PersistedStateDecodeResult {
    std::optional<CorvanePersistedState> state;
    std::optional<StateFileError> error;
    explicit operator bool() const { return state.has_value(); }
};

struct PersistedStateEncodeResult {
    std::optional<std::string> bytes;
    std::optional<StateFileError> error;
    explicit operator bool() const { return bytes.has_value(); }
};

// Whole document or nothing: any bad key fails the read.
PersistedStateDecodeResult decodePersistedState(std::string_view bytes);
// Compact UTF-8, keys in declaration order, usageTruthV2 last with its
// members sorted and its numbers as read.
PersistedStateEncodeResult encodePersistedState(const CorvanePersistedState& state);

}  // namespace corvane
