// OpenAI organisation spend, read from the Costs endpoint with an
// administrator key: one request per call, daily US-dollar cost records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <date/date.h>

#include "core/connectors/provider_connector.h"
#include "core/connectors/provider_http.h"
#include "core/connectors/record_reading.h"

namespace corvane_connectors::openai {

struct CostsAmount {
    std::optional<double> value;
    std::optional<std::string> currency;
};

struct CostsResult {
    std::optional<CostsAmount> amount;
};

struct CostsPage {
    std::optional<std::int64_t> startTime;
    std::optional<std::int64_t> endTime;
    std::vector<CostsResult> results;
};

struct CostsEnvelope {
    std::vector<CostsPage> data;
};

class OpenAIConnector final : public ProviderConnector {
public:
    // The vendor's public API host.
    OpenAIConnector();
    // Stored verbatim: no slash added or removed.
    static OpenAIConnector with_base_url(std::string baseUrl);

    const std::string& baseUrl() const { return baseUrl_; }
    // One-day buckets, at most 31; paging is never followed.
    std::string costs_url(const DateRange& range) const;

    ConnectorResult<CostFetchReport> fetch_costs_report(const VaultRef& vault, const DateRange& range) const;

    ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const override;
    ConnectorResult<std::vector<CostRecord>> fetch_costs(const DateRange& range, const VaultRef& vault) const override;
    // Asks for yesterday; every failure, credentials included, is folded into the report.
    ConnectorResult<TestReport> test_connection(const VaultRef& vault) const override;

private:
    explicit OpenAIConnector(std::string baseUrl);
    std::string baseUrl_;
    ProviderHttpClient client_;
};

ConnectorResult<CostsEnvelope> read_costs_envelope(const Json& tree);
ConnectorResult<CostFetchReport> parse_costs_response_with_drift(std::string_view body);
ConnectorResult<std::vector<CostRecord>> parse_costs_response(std::string_view body);

// Seconds of 00:00:00 UTC on that day (negative before 1970).
std::int64_t unix_ts(date::year_month_day day);

}  // namespace corvane_connectors::openai
