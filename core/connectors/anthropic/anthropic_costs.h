// Anthropic organisation spend, read from the cost report with an
// administrator key: one request per call, daily US-dollar cost records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <date/date.h>

#include "core/connectors/provider_connector.h"
#include "core/connectors/provider_http.h"
#include "core/connectors/record_reading.h"

namespace corvane_connectors::anthropic {

struct CostAmount {
    std::optional<std::string> value;
    std::optional<std::string> currency;
};

// A cost line's amount: none, decimal text in hundredths of a dollar, or a
// record whose value is dollars.
using CostLineAmount = std::variant<std::monostate, std::string, CostAmount>;

struct CostResult {
    CostLineAmount amount;
    std::optional<std::string> currency;
    std::optional<std::string> description;
    std::optional<std::string> workspaceId;
};

struct CostBucket {
    std::optional<std::string> startingAt;
    std::optional<std::string> endingAt;
    std::vector<CostResult> results;
};

struct CostEnvelope {
    std::vector<CostBucket> data;
};

class AnthropicAdminConnector final : public ProviderConnector {
public:
    // The vendor's public API host.
    AnthropicAdminConnector();
    // Stored verbatim: no slash added or removed.
    static AnthropicAdminConnector with_base_url(std::string baseUrl);

    const std::string& baseUrl() const { return baseUrl_; }
    // The dates go in as written, colons included.
    std::string cost_report_url(const DateRange& range) const;

    ConnectorResult<CostFetchReport> fetch_costs_report_with_key(std::string_view key, const DateRange& range) const;

    ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const override;
    ConnectorResult<std::vector<CostRecord>> fetch_costs(const DateRange& range, const VaultRef& vault) const override;
    // A vault failure or a missing key is the operation's error; fetch
    // failures are folded into the report.
    ConnectorResult<TestReport> test_connection(const VaultRef& vault) const override;

private:
    explicit AnthropicAdminConnector(std::string baseUrl);
    std::string baseUrl_;
    ProviderHttpClient client_;
};

// The text of AuthInsufficient for a 403: the key is not an admin key.
std::string rejected_key_message();

ConnectorResult<CostEnvelope> read_cost_envelope(const Json& tree);
ConnectorResult<CostFetchReport> parse_cost_response_with_drift(std::string_view body);
ConnectorResult<std::vector<CostRecord>> parse_cost_response(std::string_view body);

// "YYYY-MM-DDT00:00:00Z".
std::string iso_midnight(date::year_month_day day);

}  // namespace corvane_connectors::anthropic
