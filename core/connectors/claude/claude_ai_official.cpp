#include "core/connectors/claude/claude_ai_official.h"

#include <algorithm>
#include <iterator>

#include "core/connectors/utc_days.h"
#include "core/connectors/vault_items.h"
#include "core/models/json/unicode_text.h"

namespace corvane_connectors::claude_ai_official {

namespace {

using refresh_retry::SubscriptionRefreshRetryPolicy;

// The tier from the list when it names one, else the hint inferred from the
// usage body; any failure of the list only leaves the tier out.
ClaudeAiUsageRefresh with_plan_hint(std::string usageBody, ClaudeAiUsageResponse parsed,
                                    const std::optional<std::string>& organizationsBody, std::string_view orgId) {
    std::optional<std::string> tier;
    if (organizationsBody) {
        auto found = extract_rate_limit_tier_from_organizations_body(*organizationsBody, orgId);
        if (found) tier = std::move(found).value();
    }
    std::optional<std::string> hint;
    if (tier) hint = plan_hint_from_rate_limit_tier(*tier);
    if (!hint) hint = infer_plan_hint_from_json(usageBody);
    return ClaudeAiUsageRefresh{std::move(usageBody), std::move(parsed), std::move(hint)};
}

}  // namespace

ClaudeAiOfficialConnector::ClaudeAiOfficialConnector()
    : ClaudeAiOfficialConnector(default_base_url(ProviderEndpoint::ClaudeAi)) {}

ClaudeAiOfficialConnector::ClaudeAiOfficialConnector(std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), client_(build_provider_client()) {}

ClaudeAiOfficialConnector ClaudeAiOfficialConnector::with_base_url(std::string baseUrl) {
    return ClaudeAiOfficialConnector(std::move(baseUrl));
}

ClaudeAiOfficialConnector ClaudeAiOfficialConnector::withRetrySleeper(refresh_retry::RetrySleeper sleeper) const {
    ClaudeAiOfficialConnector c = *this;
    c.sleeper_ = std::move(sleeper);
    return c;
}

std::string ClaudeAiOfficialConnector::usage_url(std::string_view orgId) const {
    // One encoded segment: the id can neither add segments nor start a query.
    return baseUrl_ + "/api/organizations/" + percent_encode_path_segment(orgId) + "/usage";
}

std::string ClaudeAiOfficialConnector::organizations_url() const { return baseUrl_ + "/api/organizations"; }

ProviderRequest ClaudeAiOfficialConnector::authed_json_get(std::string url, std::string_view sessionCookie,
                                                           std::string_view orgId) const {
    std::string cookie = "sessionKey=";
    cookie += sessionCookie;
    // No organisation yet: the list is asked for with the session alone.
    if (!orgId.empty()) {
        cookie += "; lastActiveOrg=";
        cookie += orgId;
    }
    return subscription_json_get(std::move(url), {"Cookie", std::move(cookie), true});
}

ConnectorResult<ClaudeAiOrganizationChoice> ClaudeAiOfficialConnector::find_organization(
    std::string_view sessionCookie) const {
    auto body = send_once(organizations_url(), sessionCookie, {});
    if (!body) return body.error();
    return choose_organization(body.value());
}

ConnectorResult<ClaudeAiSecrets> ClaudeAiOfficialConnector::read_secrets(const VaultRef& vault) const {
    auto cookie = read_vault_item(vault, vault_items::claudeAiSessionCookie);
    if (!cookie) return cookie.error();
    auto org = read_vault_item(vault, vault_items::claudeAiOrgId);
    if (!org) return org.error();
    return ClaudeAiSecrets{std::move(cookie).value(), std::move(org).value()};
}

ConnectorResult<std::string> ClaudeAiOfficialConnector::send_once(std::string url, std::string_view sessionCookie,
                                                                  std::string_view orgId) const {
    return send_provider_request(client_, authed_json_get(std::move(url), sessionCookie, orgId));
}

ConnectorResult<std::string> ClaudeAiOfficialConnector::fetch_usage_body(std::string_view sessionCookie,
                                                                         std::string_view orgId) const {
    const std::string url = usage_url(orgId);
    return SubscriptionRefreshRetryPolicy::run([&] { return send_once(url, sessionCookie, orgId); }, sleeper_);
}

ConnectorResult<ClaudeAiUsageResponse> ClaudeAiOfficialConnector::fetch_usage_document(std::string_view sessionCookie,
                                                                                      std::string_view orgId) const {
    auto body = fetch_usage_body(sessionCookie, orgId);
    if (!body) return body.error();
    return parse_usage_response(body.value());
}

ConnectorResult<ClaudeAiUsageRefresh> ClaudeAiOfficialConnector::refresh_usage(std::string_view sessionCookie,
                                                                               std::string_view orgId) const {
    auto body = fetch_usage_body(sessionCookie, orgId);
    if (!body) return body.error();
    // A usage body that cannot be read ends the refresh without a second request.
    auto parsed = parse_usage_response(body.value());
    if (!parsed) return parsed.error();
    auto orgs = send_once(organizations_url(), sessionCookie, orgId);
    std::optional<std::string> orgsBody;
    if (orgs) orgsBody = std::move(orgs).value();
    auto refreshed = with_plan_hint(std::move(body).value(), std::move(parsed).value(), orgsBody, orgId);
    refreshed.organizationsBotChallenge = !orgs && orgs.error().kind() == ConnectorErrorKind::BotChallenge;
    return refreshed;
}

ConnectorResult<ClaudeAiUsageRefresh> ClaudeAiOfficialConnector::refresh_usage_document(
    std::string_view sessionCookie, std::string_view orgId) const {
    auto body = fetch_usage_body(sessionCookie, orgId);
    if (!body) return body.error();
    auto parsed = parse_usage_response(body.value());
    if (!parsed) return parsed.error();
    return ClaudeAiUsageRefresh{std::move(body).value(), std::move(parsed).value(), std::nullopt};
}

ConnectorResult<ClaudeAiUsageRefresh> read_usage_refresh(std::string usageBody,
                                                         const std::optional<std::string>& organizationsBody,
                                                         std::string_view orgId) {
    auto parsed = parse_usage_response(usageBody);
    if (!parsed) return parsed.error();
    return with_plan_hint(std::move(usageBody), std::move(parsed).value(), organizationsBody, orgId);
}

namespace {

bool is_lowercase_uuid(const std::string& text) {
    static constexpr std::size_t dashes[] = {8, 13, 18, 23};
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::find(std::begin(dashes), std::end(dashes), i) != std::end(dashes)) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string text_field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

ConnectorResult<ClaudeAiOrganizationChoice> choose_organization(std::string_view organizationsBody) {
    auto tree = parse_provider_json(organizationsBody);
    if (!tree) return tree.error();
    const Json& list = tree.value();
    if (!list.is_array()) return ConnectorError::responseParse("Claude organisation list is not a list");
    struct Candidate {
        std::string uuid, name, planHint;
        int planRank = 0;  // 0: no paid plan
        bool chat = false;
    };
    std::vector<Candidate> candidates;
    for (const auto& org : list) {
        if (!org.is_object()) continue;
        Candidate c{text_field(org, "uuid"), text_field(org, "name")};
        if (!is_lowercase_uuid(c.uuid)) continue;
        const auto hint = plan_hint_from_rate_limit_tier(text_field(org, "rate_limit_tier"));
        c.planHint = hint.value_or("");
        c.planRank = c.planHint == "max20x" ? 3 : c.planHint == "max5x" ? 2 : c.planHint == "pro" ? 1 : 0;
        if (auto caps = org.find("capabilities"); caps != org.end() && caps->is_array())
            c.chat = std::any_of(caps->begin(), caps->end(), [](const Json& cap) { return cap == "chat"; });
        candidates.push_back(std::move(c));
    }
    if (candidates.empty()) return ConnectorError::responseParse("Claude account lists no organisation");
    std::vector<const Candidate*> paid;
    for (const auto& c : candidates)
        if (c.planRank > 0) paid.push_back(&c);
    // A personal Pro listed before a team's Max is not the one to watch by
    // itself: the highest plan leads.
    std::stable_sort(paid.begin(), paid.end(),
                     [](const Candidate* a, const Candidate* b) { return a->planRank > b->planRank; });
    const Candidate* chosen = paid.empty() ? nullptr : paid.front();
    const bool bySubscription = chosen && candidates.size() > 1;
    if (!chosen)
        for (const auto& c : candidates)
            if (c.chat) {
                chosen = &c;
                break;
            }
    if (!chosen) chosen = &candidates.front();
    ClaudeAiOrganizationChoice choice{chosen->uuid, chosen->name, candidates.size(), bySubscription, {}};
    for (const Candidate* c : paid) choice.paid.push_back({c->uuid, c->name, c->planHint});
    return choice;
}

ConnectorResult<std::optional<std::string>> extract_rate_limit_tier_from_organizations_body(std::string_view body,
                                                                                          std::string_view orgId) {
    auto tree = parse_provider_json(body);
    if (!tree) return tree.error();
    const Json& list = tree.value();
    if (!list.is_array()) return std::optional<std::string>{};
    for (const auto& org : list) {
        if (!org.is_object()) continue;
        auto uuid = org.find("uuid");
        if (uuid == org.end() || !uuid->is_string() || uuid->get_ref<const std::string&>() != orgId) continue;
        auto tier = org.find("rate_limit_tier");
        if (tier == org.end() || !tier->is_string()) continue;
        return std::optional<std::string>(tier->get<std::string>());
    }
    return std::optional<std::string>{};
}

ConnectorResult<std::vector<UsageRecord>> ClaudeAiOfficialConnector::fetch_usage(const DateRange&) const {
    return std::vector<UsageRecord>{};
}

ConnectorResult<std::vector<CostRecord>> ClaudeAiOfficialConnector::fetch_costs(const DateRange&,
                                                                                const VaultRef& vault) const {
    auto secrets = read_secrets(vault);
    if (!secrets) return secrets.error();
    auto usage = fetch_usage_document(secrets->sessionCookie, secrets->orgId);
    if (!usage) return usage.error();
    const auto& extra = usage->extraUsage;
    if (!extra) return std::vector<CostRecord>{};
    const std::string currency = corvane_json::to_upper_unicode(extra->currency);
    if (currency != "USD")
        return ConnectorError::responseParse("Claude extra usage is " + currency +
                                             "; CostRecord can only represent USD");
    if (!extra->usedCredits) return ConnectorError::responseParse("Claude extra usage spend is unavailable");
    CostRecord record;
    record.providerId = "claude_ai";
    record.amountUsd = *extra->usedCredits / 100.0;  // the document counts cents
    record.day = utc_today();
    record.confidence = Confidence::Official;
    return std::vector<CostRecord>{record};
}

ConnectorResult<TestReport> ClaudeAiOfficialConnector::test_connection(const VaultRef& vault) const {
    auto secrets = read_secrets(vault);
    if (!secrets) return secrets.error();
    auto usage = fetch_usage_document(secrets->sessionCookie, secrets->orgId);
    if (!usage) return failed_test_report(usage.error());
    return TestReport{true, url_host(default_base_url(ProviderEndpoint::ClaudeAi)) + " usage endpoint reachable"};
}

}  // namespace corvane_connectors::claude_ai_official
