#pragma once
// The credential side of the providers screen: which keychain accounts hold
// a secret, the rows' stored-key flag and connection state, and where a
// row's connect action leads.

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/model/Provider.h"
#include "shared/model/ProviderFailure.h"
#include "shared/providers/ProviderRowModel.h"
#include "shared/shell/KeychainVault.h"

namespace corvane {

namespace provider_connection {

// The accounts every probe reads, besides the providers' own key ids and
// the session accounts of the web-view connectors' providers.
const std::vector<std::string>& fixedAccounts();
std::set<std::string> probeAccounts(const std::vector<Provider>& providers);

// The keychain account of a web-view connector's session cookie.
using CookieAccountFor = std::function<std::string(const std::string& slug)>;
// The account the slug's connect configuration names, where its sheet
// stores the session: the configuration's key prefix, then
// "_session_cookie" ("unknown_session_cookie" for a slug without one).
std::string defaultCookieAccount(const std::string& slug);

struct Presence {
    std::map<std::string, bool> accounts;
    bool claudeAiConnected = false;
    bool chatGptConnected = false;
    // The accounts the keyring would not read, each with why (they count as
    // not stored, but are not known to be absent).
    std::map<std::string, KeychainVault::KeychainError::Reason> unreadable;
    bool isStored(const std::string& account) const;
    static Presence from(std::map<std::string, bool> accounts);
};

bool hasStoredKey(const Provider& provider, const Presence& presence);
// A subscription with its sign-in stored is connected unless the service
// refused it (Provider::hasExpiredSignIn): then it asks to sign in again. A
// provider whose keys the keyring would not give asks to retry instead.
ProviderConnectionState connectionState(const Provider& provider, const Presence& presence,
                                        const CookieAccountFor& cookieAccount = defaultCookieAccount);

struct Route {
    enum class Kind { comingSoon, claudeAi, chatGpt, apiKey } kind;
    std::string apiSlug;  // the base slug for apiKey
    bool operator==(const Route&) const = default;
};
Route route(const Provider& provider);

// The keyring problem a row shows: the presence probe's for one of the
// provider's own accounts, else its refresh's.
std::optional<ProviderFailure> keyringProblem(const Provider& provider, const Presence& presence,
                                              const CookieAccountFor& cookieAccount = defaultCookieAccount);

// Reads each account in turn on one worker (never the GUI thread) and hands
// the map to `done` on the main thread. Secrets are tested for emptiness and
// dropped at once; a failed read is no absence: the account is kept as
// unreadable, with the keyring's reason.
using SecretReader = std::function<std::optional<std::string>(const std::string& account)>;
void probeOffMain(std::set<std::string> accounts, SecretReader read, std::function<void(Presence)> done);

}  // namespace provider_connection

}  // namespace corvane
