#include "shared/providers/ProviderConnectionRouting.h"

#include <algorithm>

#include "shared/connect/BetaConnect.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane::provider_connection {

namespace {
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

const std::vector<std::string>& fixedAccounts() {
    static const std::vector<std::string> names = {"claude_ai_session_cookie", "claude_ai_org_id",
                                                   "chatgpt_access_token",     "chatgpt_refresh_token",
                                                   "chatgpt_account_id",       "openai_api_key"};
    return names;
}

std::set<std::string> probeAccounts(const std::vector<Provider>& providers) {
    std::set<std::string> names(fixedAccounts().begin(), fixedAccounts().end());
    for (const auto& p : providers) {
        if (p.vaultKey) names.insert(*p.vaultKey);
        // The session a web-view connector stores decides the row's state.
        if (SubscriptionConnectConfig::tableSlugs().contains(QString::fromStdString(p.slug)))
            names.insert(defaultCookieAccount(p.slug));
    }
    return names;
}

std::string defaultCookieAccount(const std::string& slug) {
    return SubscriptionConnectConfig::forSlug(QString::fromStdString(slug)).sessionAccount().toStdString();
}

bool Presence::isStored(const std::string& account) const {
    auto it = accounts.find(account);
    return it != accounts.end() && it->second;
}

Presence Presence::from(std::map<std::string, bool> map) {
    Presence p;
    p.accounts = std::move(map);
    p.claudeAiConnected = p.isStored("claude_ai_session_cookie") && p.isStored("claude_ai_org_id");
    p.chatGptConnected = p.isStored("chatgpt_access_token");
    return p;
}

bool hasStoredKey(const Provider& provider, const Presence& presence) {
    if (!provider.vaultKey) return false;
    if (presence.isStored(*provider.vaultKey)) return true;
    return provider.slug == "openai-api" && presence.isStored("openai_api_key");
}

ProviderConnectionState connectionState(const Provider& provider, const Presence& presence,
                                        const CookieAccountFor& cookieAccount) {
    using S = ProviderConnectionState;
    const std::string& slug = provider.slug;
    // A stored sign-in the service refused is no connection: the pill says
    // what the row's text says.
    const S signedIn = provider.hasExpiredSignIn() ? S::signInExpired : S::connected;
    if (slug == "claude-subscription") return presence.claudeAiConnected ? signedIn : S::connect;
    if (slug == "chatgpt-subscription") return presence.chatGptConnected ? signedIn : S::connect;
    if (endsWith(slug, "-subscription"))
        return presence.isStored((cookieAccount ? cookieAccount : defaultCookieAccount)(slug)) ? S::connected
                                                                                              : S::connect;
    if (endsWith(slug, "-api")) return hasStoredKey(provider, presence) ? S::reconnect : S::connect;
    return S::connect;
}

Route route(const Provider& provider) {
    if (!provider.hasUsageConnector()) return {Route::Kind::comingSoon, {}};
    if (provider.slug == "claude-subscription") return {Route::Kind::claudeAi, {}};
    if (provider.slug == "chatgpt-subscription") return {Route::Kind::chatGpt, {}};
    if (endsWith(provider.slug, "-api"))
        return {Route::Kind::apiKey, provider.slug.substr(0, provider.slug.size() - 4)};
    return {Route::Kind::comingSoon, {}};
}

void probeOffMain(std::set<std::string> accounts, SecretReader read, std::function<void(Presence)> done) {
    auto probe = [accounts = std::move(accounts), read = std::move(read)] {
        std::map<std::string, bool> map;
        for (const auto& name : accounts) {
            bool present = false;
            try {
                auto secret = read(name);
                present = secret && !secret->empty();
            } catch (...) {
                present = false;
            }
            map[name] = present;
        }
        return map;
    };
    runOffGuiThread("keyring presence probe", nullptr, std::move(probe),
                    [done = std::move(done)](std::map<std::string, bool> map) mutable {
                        done(Presence::from(std::move(map)));
                    });
}

}  // namespace corvane::provider_connection
