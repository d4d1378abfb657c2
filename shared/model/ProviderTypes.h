#pragma once
// Small value types of the provider record: kind, price source, privacy
// switches, beta reasons, window presentation and the quota wallet.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/model/JsonCoding.h"
#include "shared/model/UsageTypes.h"

namespace corvane {

enum class ProviderKind { subscription, api };

namespace provider_kind {
std::vector<ProviderKind> allCases();
std::string rawValue(ProviderKind kind);
inline std::string id(ProviderKind kind) { return rawValue(kind); }
std::optional<ProviderKind> fromRawValue(const std::string& text);
ProviderKind fromJson(const nlohmann::json& value);  // throws DecodingError
std::string label(ProviderKind kind);
std::string lowercasedLabel(ProviderKind kind);
std::string icon(ProviderKind kind);
}  // namespace provider_kind

enum class MonthlyPriceSource { fetched, catalogEstimate, unknown, userConfirmed };

namespace monthly_price_source {
std::vector<MonthlyPriceSource> allCases();
std::string rawValue(MonthlyPriceSource source);
std::optional<MonthlyPriceSource> fromRawValue(const std::string& text);
MonthlyPriceSource fromJson(const nlohmann::json& value);  // throws DecodingError
}  // namespace monthly_price_source

struct PrivacyMode {
    bool hideOnMenuBar = false;
    bool hideOnWidget = false;
    bool hideInOverview = false;
    bool hideCosts = false;
    bool hideBudget = false;

    // The older single switch hid the three surfaces only.
    static PrivacyMode migrated(bool legacyPrivacyMode);

    bool operator==(const PrivacyMode&) const = default;
    nlohmann::json toJson() const;
    static PrivacyMode fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

enum class ProviderBetaReason {
    noPaidPlan,
    noUsageEndpoint,
    experimentalEndpoint,
    unverifiedRecentAddition,
    noConnectorYet,
};

namespace provider_beta_reason {
std::vector<ProviderBetaReason> allCases();
std::string rawValue(ProviderBetaReason reason);
std::optional<ProviderBetaReason> fromRawValue(const std::string& text);
ProviderBetaReason fromJson(const nlohmann::json& value);  // throws DecodingError
std::string label(ProviderBetaReason reason);
std::string helpText(ProviderBetaReason reason);
}  // namespace provider_beta_reason

struct ProviderWindowPresentation {
    std::optional<double> percent;
    bool isStale = false;
    Confidence confidence = Confidence::estimated;

    bool operator==(const ProviderWindowPresentation&) const = default;
};

struct QuotaWalletReset {
    std::string resetType;
    std::string status;
    std::string origin;
    std::optional<Date> grantedAt;
    std::optional<Date> expiresAt;
    std::optional<std::string> title;
    std::optional<std::string> detail;

    // "<type>:<status>:<grant time or unknown>"
    std::string id() const;

    bool operator==(const QuotaWalletReset&) const = default;
    nlohmann::json toJson() const;
    static QuotaWalletReset fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

struct QuotaWalletState {
    std::optional<std::int64_t> bankedResetCount;
    bool resetDetailsKnown = false;
    std::vector<QuotaWalletReset> resets;
    // The provider's credit balance: a number of credits as it wrote it,
    // not money. Stored as "creditsBalance"; earlier builds wrote the same
    // number as "creditBalanceUSD".
    std::optional<std::string> creditsBalance;
    std::optional<bool> creditsUnlimited;
    Date refreshedAt{};
    std::string source;

    bool operator==(const QuotaWalletState&) const = default;
    nlohmann::json toJson() const;
    static QuotaWalletState fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

}  // namespace corvane
