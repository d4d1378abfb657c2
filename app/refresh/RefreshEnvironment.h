#pragma once
// Everything the refresh reaches outside itself, as replaceable slots. The
// defaults are the real program parts; the slots for subsystems that are not
// in this build yet (browser cookie store, OpenAI token renewal, connection
// audit log, first-generation notifications) default to "not available".

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/JsonCoding.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

class ProviderStore;
class MenuBarPreferences;

struct WebViewCookie {
    std::string name;
    std::string value;
    std::string domain;
};

// The OAuth renewal's answer.
struct RefreshTokenResult {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> accountId;
};

// The connector and compute calls of the core, blocking; run only in hops.
struct RefreshCoreCalls {
    std::function<ChatGptUsageFetchResult(const std::string& accessToken, const std::string& accountId)> fetchChatgpt;
    std::function<ClaudeAiUsageFetchResult(const std::string& sessionCookie, const std::string& orgId)> fetchClaude;
    std::function<CostFetchAttempt(const std::string& apiKey)> fetchOpenaiCost;
    std::function<CostFetchAttempt(const std::string& adminKey)> fetchAnthropicCost;
    std::function<CostFetchAttempt(const std::string& apiKey)> fetchOpenrouterCost;
    std::function<ConnectionTestResult(const std::string& providerSlug, const std::string& apiKey)> testApiKey;
    std::function<std::optional<std::string>(const std::string& body)> inferClaudePlanHint;
    std::function<UsageTruthV2BuildResult(const std::string& legacyStateJson, const std::string& contentAtIso,
                                          const std::string& transportAtIso)>
        buildUsageTruth;

    // The bindings' wrappers.
    static RefreshCoreCalls bindings();
};

// Keychain items by key; both throw on a keychain failure. Blocking.
struct RefreshSecrets {
    std::function<std::optional<std::string>(const std::string& key)> read;
    std::function<void(const std::string& key, const std::string& value)> write;

    static RefreshSecrets keychain();
};

// The first-generation notification checks run after each refresh.
class RefreshNotificationChecks {
public:
    virtual ~RefreshNotificationChecks() = default;
    virtual void evaluateAfterRefresh(ProviderStore& store, const std::map<std::string, double>& previousPercents) = 0;
    virtual void checkStaleData(std::optional<Date> lastSuccessAt, bool suppressed, Date now, double staleAfter) = 0;
};

struct RefreshEnvironment {
    // Null: ProviderStore::shared() and MenuBarPreferences::shared().
    ProviderStore* store = nullptr;
    MenuBarPreferences* menuBar = nullptr;

    RefreshCoreCalls core = RefreshCoreCalls::bindings();
    RefreshSecrets secrets = RefreshSecrets::keychain();

    std::function<Date()> clock = [] { return dateNow(); };

    // Main thread. Until the embedded browser lands there are no cookies.
    std::function<std::vector<WebViewCookie>()> readAllWebViewCookies = [] { return std::vector<WebViewCookie>{}; };

    // Blocking; runs in a hop. Any failure gives no result. Empty: renewal
    // is not available in this build and always gives no result.
    std::function<std::optional<RefreshTokenResult>(const std::string& refreshToken)> renewChatGptToken;

    // Main thread, fire and forget. Empty: no audit log in this build.
    std::function<void(const std::string& host, const std::string& purpose, const std::string& outcome)> recordAudit;

    // Null: the notification step does nothing (said once at start-up).
    std::shared_ptr<RefreshNotificationChecks> notifications;

    // Blocking; runs in a hop.
    std::function<bool(const SpendSnapshot&)> writeSnapshot = [](const SpendSnapshot& s) { return SpendSnapshot::write(s); };
    std::function<bool()> reloadWidgetTimelines;  // default: the session-bus widget host

    // Seconds until a window reaches its limit from two readings taken the
    // given seconds apart.
    std::function<std::optional<std::int64_t>(double current, double previous, double elapsedSeconds)> forecastEta;

    // The main bundle's short version and build; absent parts read "?".
    std::optional<std::string> bundleShortVersion;
    std::optional<std::string> bundleVersion;

    RefreshEnvironment();
};

// The process-wide environment; tests replace parts before a refresh.
RefreshEnvironment& refreshEnvironment();
void resetRefreshEnvironment();

// The stand-in forecast: linear extrapolation of a rising reading, nothing
// for a flat or falling one, a non-positive span or a full window.
std::optional<std::int64_t> linearForecastEtaSeconds(double current, double previous, double elapsedSeconds);

}  // namespace corvane
