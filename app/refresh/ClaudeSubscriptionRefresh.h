#pragma once
// The Claude subscription: usage windows and extra usage from the claude.ai
// session, re-read from the embedded browser when it changed; one retry, a
// pause later and outside the refresh, when the session is refused.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/refresh/ProviderFamily.h"
#include "app/refresh/RefreshServices.h"
#include "shared/bindings/BridgeMirrors.h"

namespace corvane {

namespace refresh {
inline constexpr const char* claudeWebDomain = "claude.ai";
inline constexpr const char* claudeWebHost = "claude.ai";
// Not a moment shorter: the retry gives a refreshed session time to settle.
// It is a refresh of its own, so nothing else waits for it.
inline constexpr std::chrono::seconds claudeRetryPause{20};
// How long the plan tier read from the organisation list serves.
inline constexpr std::chrono::hours claudeTierReadInterval{24};
// The reading through the embedded browser takes no longer than one
// request of the connector may.
inline constexpr std::chrono::seconds claudeBrowserReadLimit{20};
// Where the connector reads the service ("https://claude.ai"): the browser
// reads the same documents there. A test-mode run follows the core's own
// test address, and may shorten the browser's time limit.
std::string claudeWebOrigin();
std::chrono::milliseconds claudeBrowserReadTimeLimit();
}  // namespace refresh

struct BrowserClaudeSession {
    std::string sessionCookie;
    std::string orgId;
};

// The first session cookie and organisation of the service's host or its
// subdomains, when both are present.
std::optional<BrowserClaudeSession> claudeSessionFromCookies(const std::vector<WebViewCookie>& cookies,
                                                             const std::string& host = refresh::claudeWebDomain);

class ClaudeSubscriptionRefresh final : public ProviderFamily {
public:
    // The core's calls, blocking; run only in hops.
    struct Calls {
        // The usage document and the organisation list (for the plan tier).
        std::function<ClaudeAiUsageFetchResult(const std::string& sessionCookie, const std::string& orgId)> fetchUsage;
        // The usage document alone.
        std::function<ClaudeAiUsageFetchResult(const std::string& sessionCookie, const std::string& orgId)>
            fetchUsageDocument;
        std::function<std::optional<std::string>(const std::string& body)> inferPlanHint;
        // The usage document and the organisation list ("" for none) as the
        // embedded browser read them, through the fetch's own reader.
        std::function<ClaudeAiUsageFetchResult(const std::string& usageBody, const std::string& organizationsBody,
                                               const std::string& orgId)>
            readDocuments;
        static Calls bindings();
    };
    // `webHost`: the host whose browser cookies carry the session;
    // `webOrigin`: where the browser reads the documents past a bot check.
    explicit ClaudeSubscriptionRefresh(Calls calls = Calls::bindings(), std::string webHost = refresh::claudeWebDomain,
                                       std::string webOrigin = refresh::claudeWebOrigin())
        : calls_(std::move(calls)), webHost_(std::move(webHost)), webOrigin_(std::move(webOrigin)) {}

    refresh::Task<Provider> refresh(Provider provider, Date now, RefreshContext& context) override {
        return refreshClaude(std::move(provider), now, context);
    }
    refresh::Task<Provider> refreshClaude(Provider provider, Date now, RefreshContext& context);

private:
    // The service's bot check turned the connector away from the usage
    // document or the organisation list: both are read through the
    // embedded browser with the same session. The connector's result stands
    // when that fails too.
    refresh::Task<ClaudeAiUsageFetchResult> readPastBotCheck(ClaudeAiUsageFetchResult fromConnector,
                                                             std::string sessionCookie, std::string orgId,
                                                             bool sessionInProfile, RefreshContext& context);

    // Whether this refresh reads the organisation list for the plan tier.
    bool tierDue(const std::string& orgId, Date now) const;

    Calls calls_;
    std::string webHost_;
    std::string webOrigin_;
    // When the list was last read, by organisation; for this run only.
    std::map<std::string, Date> tierReadAt_;
};

}  // namespace corvane
