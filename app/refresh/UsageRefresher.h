#pragma once
// One refresh of every enabled provider and the fixed finish that follows:
// merge, menu-bar change tracking, spend snapshot, widget reload,
// notification checks, label switch, commit, last-refreshed time.
// Provider operations never throw: a failed read is recorded in the
// provider's own error field. Log lines carry presence flags, never secrets.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/refresh/RefreshAsync.h"
#include "app/refresh/RefreshServices.h"
#include "platform/qt/user_defaults.h"
#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/Provider.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane {

class ProviderStore;

struct BrowserClaudeSession {
    std::string sessionCookie;
    std::string orgId;
};

namespace refresh {

inline constexpr const char* openAIAPIHost = "api.openai.com";
inline constexpr const char* anthropicAPIHost = "api.anthropic.com";
inline constexpr const char* openRouterAPIHost = "openrouter.ai";
inline constexpr const char* claudeWebDomain = "claude.ai";
inline constexpr const char* claudeWebHost = "claude.ai";
inline constexpr const char* chatGPTWebHost = "chatgpt.com";
inline constexpr const char* auditPurpose = "Fetch usage";
inline constexpr const char* schemaDriftDefaultsKey = "corvane.diagnostics.schemaDriftReported.v1";
inline constexpr std::size_t schemaDriftFingerprintLimit = 64;
inline constexpr std::chrono::seconds claudeRetryPause{20};

// The store records with only the refresh-owned fields taken from the
// results, so edits made while the refresh ran survive the merge.
std::vector<Provider> mergeRefreshedFields(const std::vector<Provider>& current, const std::vector<Provider>& results,
                                           const std::vector<Provider>& refreshedFrom);

std::optional<std::string> costConnectorName(const std::string& slug);
std::optional<BrowserClaudeSession> claudeSessionFromCookies(const std::vector<WebViewCookie>& cookies);

// ---- usage truth for the commit (any thread) ----
UsageTruthV2LegacyAdapter::BuildOutcome makeUsageTruthV2(const std::string& legacyStateJson,
                                                         const std::string& snapshotContentAtIso,
                                                         const std::string& snapshotTransportAtIso);

// ---- window mapping (pure, any thread) ----
std::map<std::string, UsageState> mapChatGPTWindows(const ChatGptUsageReport& report, Date now);
std::map<std::string, UsageState> mapClaudeWindows(const ClaudeAiUsageReport& report, Date now);
std::optional<Date> parseISODate(const std::string& text);
std::string chatGPTLimitDisplayName(const std::string& name);
std::optional<std::string> normalizedClaudeWindowKey(const std::string& key);

// ---- failure texts and schema drift ----
std::string errorMessage(const std::string& kind, const std::string& providerName,
                         const std::optional<std::string>& detail);
std::string subscriptionFailureMessage(const std::string& providerName, const std::string& kind,
                                       const std::string& detail);
// Once per slug per run, and once per fingerprint ever; `appVersion` as
// appVersionString gives it.
void reportSchemaDrift(const std::string& slug, const std::string& providerName, const std::vector<std::string>& notes,
                       const std::string& appVersion = "?+?");
std::string appVersionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);
std::string schemaDriftFingerprint(const std::string& slug, const std::vector<std::string>& notes,
                                   const std::string& appVersion);
bool recordSchemaDriftFingerprint(const std::string& fingerprint, platform::UserDefaults& defaults);
// Forgets which slugs this run has considered; tests only.
void resetSchemaDriftSession();

// Decimal text with at most `digits` fraction digits, no grouping.
std::string formatDecimal(double value, int digits);

}  // namespace refresh

class UsageRefresher {
public:
    explicit UsageRefresher(RefreshDependencies dependencies);

    // ---- the walk and the finish (main thread) ----
    refresh::Task<Date> refreshAll();
    // refreshAll through the gate.
    refresh::Task<Date> refreshAllSingleFlight();
    // `refreshedFrom` are the records the walk started from (same ids); fields
    // the refresh did not change are then left as the store holds them.
    refresh::Task<void> finishRefresh(std::vector<Provider> results, std::map<std::string, double> previousPercents,
                                      Date observedAt, std::vector<Provider> refreshedFrom = {});

    // ---- provider operations ----
    refresh::Task<Provider> refreshAPIProvider(Provider provider, Date now);
    refresh::Task<Provider> refreshClaude(Provider provider, Date now);
    refresh::Task<Provider> refreshChatGPT(Provider provider, Date now);

    refresh::Task<ConnectionTestResult> testAPIKeyConnection(std::string providerSlug, std::string apiKey);

    // ---- spend snapshot (main thread) ----
    // `elapsedSinceLastReading`: seconds since the previous refresh's reading;
    // absent gives no forecast.
    SpendSnapshot makeSpendSnapshot(const ProviderStore& store, const std::map<std::string, double>& previousPercents,
                                    std::optional<double> elapsedSinceLastReading) const;

private:
    struct SecretRead {
        std::optional<std::string> value;
        std::optional<std::string> error;
    };
    refresh::HopAwaiter<SecretRead> readSecret(std::string key);
    refresh::HopAwaiter<bool> writeSecret(std::string key, std::string value);
    void audit(const char* host, const std::string& outcome);
    void reportSchemaDrift(const std::string& slug, const std::string& providerName,
                           const std::vector<std::string>& notes);
    void showConnectPlaceholder(Provider& provider, std::optional<std::string> Provider::*usageError, const char* host,
                                const std::string& logLine, const std::string& auditOutcome);
    void chatGptFailure(Provider& provider, const ChatGptUsageFetchResult& result, Date now);
    void chatGptSuccess(Provider& provider, const ChatGptUsageReport& report, std::optional<std::string> rotationNote,
                        Date now);

    RefreshDependencies deps_;
};

}  // namespace corvane
