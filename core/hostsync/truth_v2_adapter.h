#pragma once
// Projection of the desktop state into a Usage Truth v2 envelope. It never
// estimates: a datum the legacy state cannot express exactly is dropped or
// marked unknown/error, and a privacy-safe code says which kind was affected.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/hostsync/model.h"
#include "core/models/truth/truth_records.h"

namespace corvane_hostsync::truth_v2_adapter {

using json = nlohmann::json;
using Instant = corvane_json::Instant;
namespace tv = corvane_models::truth_v2;

// A provider's legacy "quotaWallet" as the application writes it.
struct LegacyQuotaWallet {
    std::optional<std::int64_t> bankedResetCount;
    bool resetDetailsKnown = false;
    std::vector<json> resets;
    // Read under its legacy name; a count of the provider's credits, not
    // dollars, so the projection never turns it into money.
    std::optional<std::string> creditBalanceUSD;
    bool creditsUnlimited = false;
    Instant refreshedAt{};

    // An object, or an array of exactly six values in this order.
    static model::ReadResult<LegacyQuotaWallet> from_json_value(const json& value);
};

// The producer clock pair an envelope is built against.
struct TruthClocks {
    Instant content_at{};
    Instant transport_at{};
};

enum class UsageTruthV2DiagnosticCode : std::uint8_t {
    MissingProviderIdentity = 0,
    DuplicateProviderIdentity = 1,
    MissingWindowIdentity = 2,
    AmbiguousWindowIdentity = 3,
    InvalidUsedPercent = 4,
    UnsupportedUsedPercentPrecision = 5,
    FutureProviderReadAt = 6,
    LegacyRefreshFailure = 7,
    ExpiredReset = 8,
    UnrepresentableResetDetails = 9,
    InvalidWallet = 10,
    InvalidCreditBalance = 11,
    UnsupportedMoneyPrecision = 12,
};
using DiagnosticSet = std::set<UsageTruthV2DiagnosticCode>;

enum class UsageTruthV2ProjectionError : std::uint8_t { TransportBeforeContent, ContractViolation };
const char* message_of(UsageTruthV2ProjectionError error);

struct UsageTruthV2Projection {
    enum class Kind : std::uint8_t { Built, NoProjectableContent };
    Kind kind = Kind::Built;
    std::optional<tv::SnapshotEnvelope> envelope;  // set exactly for Built
    std::vector<UsageTruthV2DiagnosticCode> diagnostics;  // ascending, each once
};

tv::Expected<UsageTruthV2Projection, UsageTruthV2ProjectionError> build_usage_truth_v2(
    const model::PersistedState& state, const TruthClocks& clocks);

// One enabled provider with a unique, non-blank id; its codes go into diagnostics.
// contractViolation is set when the projected record itself is refused.
std::optional<tv::ProviderTruth> project_provider(const model::Provider& provider, const TruthClocks& clocks,
                                                  DiagnosticSet& diagnostics, bool* contractViolation = nullptr);

// x * 10^scale as an exact integer, from the shortest decimal text of x; none
// when that is not a whole number or does not fit 128 bits.
std::optional<__int128> exact_scaled_integer(double x, int scale);

// Every UTF-8 byte but A-Z, a-z, 0-9 as %XX (upper-case hex).
std::string percent_encode_identifier(std::string_view text);

// "legacy/v1/provider/<id>/window/<key>/duration/<seconds or none>".
std::string legacy_window_id(std::string_view providerId, std::string_view trimmedWindowKey,
                             std::optional<std::uint64_t> durationSeconds);


}  // namespace corvane_hostsync::truth_v2_adapter
