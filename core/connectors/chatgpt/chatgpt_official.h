// ChatGPT subscription usage, read from the service's usage backend with the
// user's OAuth access token. Never logs, stores or renews the token.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/connectors/chatgpt/chatgpt_usage.h"
#include "core/connectors/provider_connector.h"
#include "core/connectors/provider_http.h"
#include "core/connectors/refresh_retry.h"

namespace corvane_connectors::chatgpt_official {

struct ChatGptSecrets {
    std::string accessToken;
    std::optional<std::string> accountId;  // never empty when present
};

class ChatGptOfficialConnector final : public ProviderConnector {
public:
    // The default base address of the usage backend.
    ChatGptOfficialConnector();
    // Stored verbatim: no slash added or removed, no validation.
    static ChatGptOfficialConnector with_base_url(std::string baseUrl);
    // Tests record the waits between attempts instead of sleeping.
    ChatGptOfficialConnector withRetrySleeper(refresh_retry::RetrySleeper sleeper) const;

    const std::string& baseUrl() const { return baseUrl_; }
    const ProviderHttpClient& client() const { return client_; }

    // One attempt's GET, unsent; no account header for an absent or empty id.
    ProviderRequest usage_request(std::string_view accessToken, const std::optional<std::string>& accountId) const;

    ConnectorResult<ChatGptSecrets> read_secrets(const VaultRef& vault) const;

    // Up to three attempts, each sent and parsed.
    ConnectorResult<ChatGptUsageResponse> fetch_official_usage_with_secrets(
        std::string_view accessToken, const std::optional<std::string>& accountId) const;

    ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const override;
    ConnectorResult<std::vector<CostRecord>> fetch_costs(const DateRange& range, const VaultRef& vault) const override;
    ConnectorResult<TestReport> test_connection(const VaultRef& vault) const override;

private:
    explicit ChatGptOfficialConnector(std::string baseUrl);

    std::string baseUrl_;
    ProviderHttpClient client_;
    refresh_retry::RetrySleeper sleeper_ = refresh_retry::sleep_on_thread;
};

}  // namespace corvane_connectors::chatgpt_official
