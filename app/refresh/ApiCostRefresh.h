#pragma once
// API accounts: the month's spend from the account's own cost report.

#include <functional>
#include <optional>
#include <string>

#include "app/refresh/ProviderFamily.h"
#include "shared/bindings/BridgeMirrors.h"

namespace corvane {

namespace refresh {
inline constexpr const char* openAIAPIHost = "api.openai.com";
inline constexpr const char* anthropicAPIHost = "api.anthropic.com";
inline constexpr const char* openRouterAPIHost = "openrouter.ai";
}  // namespace refresh

// One cost connector of the core as the refresh uses it.
struct CostConnector {
    // Also the provider name of its schema-drift reports.
    std::string name;
    // The public API's host, for the audit entries.
    std::string auditHost;
    // Blocking; runs in a hop.
    std::function<CostFetchAttempt(const std::string& key)> fetchMonthlyCost;
    // A keychain item tried when the provider's own item holds no key.
    std::optional<std::string> fallbackKeyItem;
};

class ApiCostRefresh final : public ProviderFamily {
public:
    explicit ApiCostRefresh(CostConnector connector) : connector_(std::move(connector)) {}

    refresh::Task<Provider> refresh(Provider provider, Date now, RefreshContext& context) override {
        return refreshAPIProvider(std::move(provider), now, context);
    }
    refresh::Task<Provider> refreshAPIProvider(Provider provider, Date now, RefreshContext& context);

    const CostConnector& connector() const { return connector_; }

private:
    CostConnector connector_;
};

}  // namespace corvane
