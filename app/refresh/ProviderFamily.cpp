#include "app/refresh/ProviderFamily.h"

#include "app/refresh/ApiCostRefresh.h"
#include "app/refresh/ChatGptSubscriptionRefresh.h"
#include "app/refresh/ClaudeSubscriptionRefresh.h"
#include "app/refresh/RefreshFormat.h"
#include "shared/bindings/CoreFunctions.h"

namespace corvane {

namespace {
// An API account's connector name: its slug without one trailing "-api".
std::string apiKeyOf(const std::string& slug) {
    return refresh::endsWith(slug, "-api") ? slug.substr(0, slug.size() - 4) : slug;
}
}  // namespace

void ProviderFamilyRegistry::add(ProviderKind kind, std::string slug, std::shared_ptr<ProviderFamily> family) {
    entries_.push_back({kind, kind == ProviderKind::api ? apiKeyOf(slug) : std::move(slug), std::move(family)});
}

ProviderFamily* ProviderFamilyRegistry::familyFor(ProviderKind kind, const std::string& slug) const {
    const std::string key = kind == ProviderKind::api ? apiKeyOf(slug) : slug;
    for (const auto& entry : entries_) {
        if (entry.kind == kind && entry.key == key) return entry.family.get();
    }
    return nullptr;
}

ProviderFamilyRegistry standardProviderFamilies() {
    ProviderFamilyRegistry families;
    families.add(ProviderKind::api, "openai-api",
                 std::make_shared<ApiCostRefresh>(CostConnector{"openai", refresh::openAIAPIHost,
                                                                fetchOpenaiMonthlyCostResult, "openai_api_key"}));
    families.add(ProviderKind::api, "anthropic-api",
                 std::make_shared<ApiCostRefresh>(
                     CostConnector{"anthropic", refresh::anthropicAPIHost, fetchAnthropicMonthlyCostResult, std::nullopt}));
    families.add(ProviderKind::api, "openrouter-api",
                 std::make_shared<ApiCostRefresh>(
                     CostConnector{"openrouter", refresh::openRouterAPIHost, fetchOpenrouterMonthlyCostResult, std::nullopt}));
    families.add(ProviderKind::subscription, "claude-subscription", std::make_shared<ClaudeSubscriptionRefresh>());
    families.add(ProviderKind::subscription, "chatgpt-subscription", std::make_shared<ChatGptSubscriptionRefresh>());
    return families;
}

}  // namespace corvane
