#include "core/connectors/chatgpt/chatgpt_official.h"

#include "core/connectors/vault_items.h"

namespace corvane_connectors::chatgpt_official {

namespace {

using refresh_retry::SubscriptionRefreshRetryPolicy;

}  // namespace

ChatGptOfficialConnector::ChatGptOfficialConnector()
    : ChatGptOfficialConnector(default_base_url(ProviderEndpoint::ChatGpt)) {}

ChatGptOfficialConnector::ChatGptOfficialConnector(std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), client_(build_provider_client()) {}

ChatGptOfficialConnector ChatGptOfficialConnector::with_base_url(std::string baseUrl) {
    return ChatGptOfficialConnector(std::move(baseUrl));
}

ChatGptOfficialConnector ChatGptOfficialConnector::withRetrySleeper(refresh_retry::RetrySleeper sleeper) const {
    ChatGptOfficialConnector c = *this;
    c.sleeper_ = std::move(sleeper);
    return c;
}

ProviderRequest ChatGptOfficialConnector::usage_request(std::string_view accessToken,
                                                        const std::optional<std::string>& accountId) const {
    ProviderRequest request =
        subscription_json_get(baseUrl_ + "/usage", {"Authorization", "Bearer " + std::string(accessToken), true});
    if (accountId && !accountId->empty()) request.headers.push_back({"ChatGPT-Account-Id", *accountId, true});
    return request;
}

ConnectorResult<ChatGptSecrets> ChatGptOfficialConnector::read_secrets(const VaultRef& vault) const {
    auto token = read_vault_item(vault, vault_items::chatgptAccessToken);
    if (!token) return token.error();
    return ChatGptSecrets{std::move(token).value(), read_optional_vault_item(vault, vault_items::chatgptAccountId)};
}

ConnectorResult<ChatGptUsageResponse> ChatGptOfficialConnector::fetch_official_usage_with_secrets(
    std::string_view accessToken, const std::optional<std::string>& accountId) const {
    return SubscriptionRefreshRetryPolicy::run(
        [&]() -> ConnectorResult<ChatGptUsageResponse> {
            auto body = send_provider_request(client_, usage_request(accessToken, accountId));
            if (!body) return body.error();
            return parse_usage_response(body.value());
        },
        sleeper_);
}

ConnectorResult<std::vector<UsageRecord>> ChatGptOfficialConnector::fetch_usage(const DateRange&) const {
    return std::vector<UsageRecord>{};
}

ConnectorResult<std::vector<CostRecord>> ChatGptOfficialConnector::fetch_costs(const DateRange&,
                                                                               const VaultRef& vault) const {
    auto secrets = read_secrets(vault);
    if (!secrets) return secrets.error();
    auto usage = fetch_official_usage_with_secrets(secrets->accessToken, secrets->accountId);
    if (!usage) return usage.error();
    // The backend's credit balance counts credits, not dollars, and a
    // subscription reports no spend of its own: there is no cost to give.
    return std::vector<CostRecord>{};
}

ConnectorResult<TestReport> ChatGptOfficialConnector::test_connection(const VaultRef& vault) const {
    auto secrets = read_secrets(vault);
    if (!secrets) return secrets.error();
    auto usage = fetch_official_usage_with_secrets(secrets->accessToken, secrets->accountId);
    if (!usage) return failed_test_report(usage.error());
    return TestReport{true, url_host(default_base_url(ProviderEndpoint::ChatGpt)) +
                                " wham/usage reachable"};
}

}  // namespace corvane_connectors::chatgpt_official
