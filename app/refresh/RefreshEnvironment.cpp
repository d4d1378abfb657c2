#include "app/refresh/RefreshEnvironment.h"

#include <cmath>

#include "platform/qt/widgethost/widget_host.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/shell/KeychainVault.h"

namespace corvane {

RefreshCoreCalls RefreshCoreCalls::bindings() {
    RefreshCoreCalls calls;
    calls.fetchChatgpt = [](const std::string& t, const std::string& a) { return fetchChatgptUsageResult(t, a); };
    calls.fetchClaude = [](const std::string& c, const std::string& o) { return fetchClaudeAiUsageResult(c, o); };
    calls.fetchOpenaiCost = [](const std::string& k) { return fetchOpenaiMonthlyCostResult(k); };
    calls.fetchAnthropicCost = [](const std::string& k) { return fetchAnthropicMonthlyCostResult(k); };
    calls.fetchOpenrouterCost = [](const std::string& k) { return fetchOpenrouterMonthlyCostResult(k); };
    calls.testApiKey = [](const std::string& s, const std::string& k) { return testApiKeyConnection(s, k); };
    calls.inferClaudePlanHint = [](const std::string& body) { return inferClaudeAiPlanHint(body); };
    calls.buildUsageTruth = [](const std::string& json, const std::string& content, const std::string& transport) {
        return buildUsageTruthV2FromLegacyStateJson(json, content, transport);
    };
    return calls;
}

RefreshSecrets RefreshSecrets::keychain() {
    return {[](const std::string& key) { return KeychainVault::read(key); },
            [](const std::string& key, const std::string& value) { KeychainVault::write(key, value); }};
}

std::optional<std::int64_t> linearForecastEtaSeconds(double current, double previous, double elapsedSeconds) {
    if (!std::isfinite(current) || !std::isfinite(previous) || !std::isfinite(elapsedSeconds)) return std::nullopt;
    if (elapsedSeconds <= 0 || current <= previous || current >= 1) return std::nullopt;
    const double rate = (current - previous) / elapsedSeconds;
    const double eta = (1 - current) / rate;
    if (!std::isfinite(eta) || eta > 9.0e15) return std::nullopt;
    return std::int64_t(std::llround(eta));
}

RefreshEnvironment::RefreshEnvironment() {
    reloadWidgetTimelines = [] { return platform::WidgetHost::reloadAllTimelines(); };
    forecastEta = linearForecastEtaSeconds;
#ifdef CORVANE_VERSION
    bundleShortVersion = CORVANE_VERSION;
#endif
#ifdef CORVANE_BUILD_NUMBER
    bundleVersion = CORVANE_BUILD_NUMBER;
#endif
}

RefreshEnvironment& refreshEnvironment() {
    static RefreshEnvironment environment;
    return environment;
}

void resetRefreshEnvironment() { refreshEnvironment() = RefreshEnvironment(); }

}  // namespace corvane
