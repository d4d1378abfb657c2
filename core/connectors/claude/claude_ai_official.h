// Claude subscription usage, read from the Claude web service with the user's
// session cookie and organisation id. Never logs, stores or renews the cookie.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/connectors/claude/claude_ai_usage.h"
#include "core/connectors/provider_connector.h"
#include "core/connectors/provider_http.h"
#include "core/connectors/refresh_retry.h"

namespace corvane_connectors::claude_ai_official {

struct ClaudeAiSecrets {
    std::string sessionCookie;
    std::string orgId;
};

// One usage refresh: the raw body, its parse and the plan hint.
struct ClaudeAiUsageRefresh {
    std::string rawBody;
    ClaudeAiUsageResponse response;
    std::optional<std::string> planHint;
    // The organisation list met the service's bot check: the hint is only
    // inferred, and a browser may still read the list.
    bool organizationsBotChallenge = false;
};

// The reading of the two documents, wherever they were fetched: the usage
// body parsed once, the tier of `orgId` from the organisation list when one
// was read (a list that cannot be read leaves the hint to inference).
ConnectorResult<ClaudeAiUsageRefresh> read_usage_refresh(std::string usageBody,
                                                         const std::optional<std::string>& organizationsBody,
                                                         std::string_view orgId);

// An organisation of the account with a paid plan.
struct ClaudeAiPaidOrganization {
    std::string uuid;
    std::string name;      // as the service names it; may be empty
    std::string planHint;  // "max20x", "max5x" or "pro"
    bool operator==(const ClaudeAiPaidOrganization&) const = default;
};

// The organisation a session cookie's usage belongs to, found in the
// account's organisation list.
struct ClaudeAiOrganizationChoice {
    std::string uuid;
    std::string name;  // as the service names it; may be empty
    std::size_t organizationCount = 0;  // how many the list holds
    bool bySubscription = false;  // picked for its paid plan among several
    // Every organisation with a paid plan, the highest plan first (the
    // list's order among equals); the person chooses among several.
    std::vector<ClaudeAiPaidOrganization> paid;
};

class ClaudeAiOfficialConnector final : public ProviderConnector {
public:
    // The default base address of the Claude web service.
    ClaudeAiOfficialConnector();
    // Stored verbatim: no trailing slash removed, no validation.
    static ClaudeAiOfficialConnector with_base_url(std::string baseUrl);
    // Tests record the waits between attempts instead of sleeping.
    ClaudeAiOfficialConnector withRetrySleeper(refresh_retry::RetrySleeper sleeper) const;

    const std::string& baseUrl() const { return baseUrl_; }
    const ProviderHttpClient& client() const { return client_; }

    std::string usage_url(std::string_view orgId) const;
    std::string organizations_url() const;

    // The GET for `url`, unsent. Bad URLs or header values fail when sent.
    ProviderRequest authed_json_get(std::string url, std::string_view sessionCookie, std::string_view orgId) const;

    ConnectorResult<ClaudeAiSecrets> read_secrets(const VaultRef& vault) const;

    // The usage body with up to three attempts; not parsed.
    ConnectorResult<std::string> fetch_usage_body(std::string_view sessionCookie, std::string_view orgId) const;
    // The bounded fetch, then one parse.
    ConnectorResult<ClaudeAiUsageResponse> fetch_usage_document(std::string_view sessionCookie,
                                                                std::string_view orgId) const;
    // The organisation list for the cookie alone (no organisation known yet),
    // and the one chosen from it (choose_organization).
    ConnectorResult<ClaudeAiOrganizationChoice> find_organization(std::string_view sessionCookie) const;
    // Usage document, then one try at the organisation list for the plan tier;
    // any failure of the list only leaves the tier to inference.
    ConnectorResult<ClaudeAiUsageRefresh> refresh_usage(std::string_view sessionCookie, std::string_view orgId) const;
    // The usage document alone, for a refresh that has the tier already: one
    // request (with the bounded retry), no plan hint.
    ConnectorResult<ClaudeAiUsageRefresh> refresh_usage_document(std::string_view sessionCookie,
                                                                 std::string_view orgId) const;

    ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const override;
    ConnectorResult<std::vector<CostRecord>> fetch_costs(const DateRange& range, const VaultRef& vault) const override;
    ConnectorResult<TestReport> test_connection(const VaultRef& vault) const override;

private:
    explicit ClaudeAiOfficialConnector(std::string baseUrl);
    ConnectorResult<std::string> send_once(std::string url, std::string_view sessionCookie,
                                           std::string_view orgId) const;

    std::string baseUrl_;
    ProviderHttpClient client_;
    refresh_retry::RetrySleeper sleeper_ = refresh_retry::sleep_on_thread;
};

// Of the organisations with a lower-case UUID: the only one; among several
// the one with the highest paid plan (the first listed among equals), else
// the first that can chat, else the first. A list without one is a
// ResponseParse error.
ConnectorResult<ClaudeAiOrganizationChoice> choose_organization(std::string_view organizationsBody);

// The tier of the organisation whose "uuid" equals orgId exactly; a body that
// is not an array gives none, one that is not JSON ResponseParse.
ConnectorResult<std::optional<std::string>> extract_rate_limit_tier_from_organizations_body(std::string_view body,
                                                                                          std::string_view orgId);

}  // namespace corvane_connectors::claude_ai_official
