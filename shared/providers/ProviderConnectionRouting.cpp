/*
 * Decides, from which keyring accounts hold a secret, what a provider row shows and where its
 * connect action leads. probeAccounts names the accounts, probeOffMain reads them on a worker and
 * delivers one Presence, and the state functions work from that snapshot and the provider without
 * reading the keyring again. An account outside the probed set counts as not stored, so one that
 * decides a row's state has to be among those probed.
 */
#include "shared/providers/ProviderConnectionRouting.h"

#include <algorithm>

#include "shared/connect/BetaConnect.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane::provider_connection {

namespace {
// The length test comes first because the subtraction is unsigned: for "api" and "-api" it would
// wrap round to a huge position.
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

// The set drops repeats, such as a provider whose key id is already a fixed account. Slugs outside
// the connector table add no cookie account, which keeps the catch-all "unknown_session_cookie"
// from being probed for them.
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

// Works the two flags out once from the map, so a later change to accounts leaves them as they
// were. Claude needs both its cookie and its organisation id; ChatGPT needs only the access token.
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

namespace {
// The accounts whose presence decides a provider's connection state.
std::vector<std::string> accountsOf(const Provider& provider, const CookieAccountFor& cookieAccount) {
    // The two named subscriptions must come before the suffix test, which their slugs also pass
    // and which would give a cookie account instead. Calling an empty cookieAccount would throw,
    // so the default stands in for it.
    const std::string& slug = provider.slug;
    if (slug == "claude-subscription") return {"claude_ai_session_cookie", "claude_ai_org_id"};
    if (slug == "chatgpt-subscription") return {"chatgpt_access_token"};
    if (endsWith(slug, "-subscription")) return {(cookieAccount ? cookieAccount : defaultCookieAccount)(slug)};
    std::vector<std::string> accounts;
    if (provider.vaultKey) accounts.push_back(*provider.vaultKey);
    if (slug == "openai-api") accounts.push_back("openai_api_key");
    return accounts;
}
}  // namespace

// One unreadable account is enough: a stored Claude cookie beside an unreadable organisation id is
// still a problem. Without one, the provider's own failure counts only if it concerns the keyring;
// other failures give none.
std::optional<ProviderFailure> keyringProblem(const Provider& provider, const Presence& presence,
                                              const CookieAccountFor& cookieAccount) {
    if (!provider.hasUsageConnector()) return std::nullopt;
    for (const auto& account : accountsOf(provider, cookieAccount))
        if (const auto it = presence.unreadable.find(account); it != presence.unreadable.end())
            return ProviderFailure::ofKeyring(it->second);
    if (auto failure = ProviderFailure::of(provider); failure && failure->isKeyringProblem()) return failure;
    return std::nullopt;
}

ProviderConnectionState connectionState(const Provider& provider, const Presence& presence,
                                        const CookieAccountFor& cookieAccount) {
    using S = ProviderConnectionState;
    // The keyring problem is tested first because an unreadable account counts as not stored and
    // would otherwise show as connect.
    const std::string& slug = provider.slug;
    // With no keyring service at all a Retry has nothing to ask: Connect
    // still opens the sheet, whose save says the key cannot be kept here.
    if (const auto problem = keyringProblem(provider, presence, cookieAccount);
        problem && problem->kind != ProviderFailureKind::keyringAbsent)
        return S::keyringRetry;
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
    // Cutting the four characters of "-api" turns "openai-api" into "openai".
    if (endsWith(provider.slug, "-api"))
        return {Route::Kind::apiKey, provider.slug.substr(0, provider.slug.size() - 4)};
    return {Route::Kind::comingSoon, {}};
}

void probeOffMain(std::set<std::string> accounts, SecretReader read, std::function<void(Presence)> done) {
    auto probe = [accounts = std::move(accounts), read = std::move(read)] {
        std::map<std::string, bool> map;
        std::map<std::string, KeychainVault::KeychainError::Reason> unreadable;
        for (const auto& name : accounts) {
            bool present = false;
            // Failures are caught per account, so one refusal does not end the probe of the rest.
            // The refused account is entered as false and also listed as unreadable.
            try {
                auto secret = read(name);
                present = secret && !secret->empty();
            } catch (const KeychainVault::KeychainError& e) {
                unreadable.emplace(name, e.reason());
            } catch (...) {
                unreadable.emplace(name, KeychainVault::KeychainError::Reason::other);
            }
            map[name] = present;
        }
        // from() leaves unreadable empty, so it is filled in afterwards.
        Presence presence = Presence::from(std::move(map));
        presence.unreadable = std::move(unreadable);
        return presence;
    };
    runOffGuiThread("keyring presence probe", nullptr, std::move(probe), std::move(done));
}

}  // namespace corvane::provider_connection
