// OpenRouter: the account's lifetime usage from the credits document, and one
// key's usage and spending limit from the key document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/connectors/provider_connector.h"
#include "core/connectors/provider_http.h"

namespace corvane_connectors::openrouter {

struct CreditsData {
    double totalCredits = 0;
    double totalUsage = 0;
};

struct CreditsEnvelope {
    std::optional<CreditsData> data;
};

struct AuthKeyData {
    std::string label;
    std::optional<double> limit;
    double usage = 0;
    std::optional<double> limitRemaining;
    bool isFreeTier = false;
};

struct AuthKeyEnvelope {
    std::optional<AuthKeyData> data;
};

struct OpenRouterKeyStatus {
    double usage = 0;
    std::optional<double> limit;            // absent: no limit
    std::optional<double> limit_remaining;  // absent: no limit
    bool operator==(const OpenRouterKeyStatus&) const = default;
};

class OpenRouterConnector final : public ProviderConnector {
public:
    // The service's public origin.
    OpenRouterConnector();
    // Stored verbatim: no slash added or removed.
    static OpenRouterConnector with_base_url(std::string baseUrl);

    const std::string& baseUrl() const { return baseUrl_; }

    ConnectorResult<CostFetchReport> fetch_credits_report_with_key(std::string_view apiKey) const;
    ConnectorResult<OpenRouterKeyStatus> fetch_auth_key_with_key(std::string_view apiKey) const;

    ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const override;
    // The range is ignored: the one record is the lifetime usage, dated today.
    ConnectorResult<std::vector<CostRecord>> fetch_costs(const DateRange& range, const VaultRef& vault) const override;
    // A vault failure or a missing key is the operation's error. Asks the
    // credits document, as the refresh does, then the key's status.
    ConnectorResult<TestReport> test_connection(const VaultRef& vault) const override;

private:
    explicit OpenRouterConnector(std::string baseUrl);
    ConnectorResult<std::string> get(std::string_view path, std::string_view apiKey) const;
    std::string baseUrl_;
    ProviderHttpClient client_;
};

ConnectorResult<CostFetchReport> parse_credits_response_with_drift(std::string_view body);
ConnectorResult<std::vector<CostRecord>> parse_credits_response(std::string_view body);
// A second top-level `data` is refused; repeats inside `data` keep the last value.
ConnectorResult<OpenRouterKeyStatus> parse_auth_key_response(std::string_view body);

// What a refusal of the credits document (HTTP 403) says: a management key
// is needed, and where to make one.
std::string management_key_message();

// "key usage=1.25, limit=unlimited, remaining=unlimited".
std::string key_status_text(const OpenRouterKeyStatus& status);

// Shortest round-trip decimal, never an exponent; whole numbers without a
// fraction (10, 2.5, 0).
std::string plain_decimal_text(double value);

}  // namespace corvane_connectors::openrouter
