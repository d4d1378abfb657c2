#pragma once
// What became of a provider's last refresh, read from the error text the
// refresh stored, and the one wording every surface shows for it: the
// Providers row, the detail sheet, the Overview, Today's "Needs attention",
// the Overview's header line, the tray and the key sheets.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "shared/shell/KeychainVault.h"

namespace corvane {

struct Provider;

enum class ProviderFailureKind {
    signInExpired,       // a session, cookie or token is no longer accepted
    botCheck,            // the service's bot check turned the automated request away
    keyRejected,         // HTTP 401 for a key
    permissionMissing,   // HTTP 403: the key works but may not read spend
    adminKeyNeeded,      // Anthropic's cost report: an ordinary key, not an Admin API key
    managementKeyNeeded, // OpenRouter's credits: an ordinary key, not a management key
    providerMessage,     // the provider answered with an error in its own words
    authRefused,         // 401 or 403, stored before the two were told apart
    missingCredential,   // nothing stored to sign in with
    keyringLocked,       // the keyring is locked and was not unlocked
    keyringAbsent,       // no keyring service runs on this desktop
    keyringNotAnswering, // the keyring did not answer in time
    keyringWaiting,      // the keyring's unlock prompt waits for the person
    keyringStopped,      // the keyring service went away
    keyringUnavailable,  // the key could not be read from the keyring otherwise
    rateLimited,         // HTTP 429
    providerUnavailable, // HTTP 5xx
    unexpectedAnswer,    // any other HTTP status, a redirect among them
    timedOut,            // no answer within the time allowed
    secureConnection,    // TLS: the handshake or the certificate failed
    network,             // the provider could not be reached
    dataFormat,          // an answer Corvane cannot read
    serviceIssue,        // the provider failed in a way it did not name
    usageStale,          // an older reading is shown until the next refresh
    accountLifetime,     // a note, not a failure: only lifetime usage exists
    other,
};

struct ProviderFailure {
    ProviderFailureKind kind = ProviderFailureKind::other;
    std::string stored;  // the text as the refresh stored it

    static ProviderFailure of(std::string_view stored);
    // A keyring that could not be read, for what was not stored (the
    // presence of keys).
    static ProviderFailure ofKeyring(KeychainVault::KeychainError::Reason reason);
    // The first error field that holds a text (the Claude.ai, ChatGPT, then
    // the API spend one); none when the first one present is empty. A
    // disabled provider has none.
    static std::optional<ProviderFailure> of(const Provider& provider);
    // Every enabled provider whose refresh failed, in the given order, with
    // its short provider label ("OpenAI" for "OpenAI API"); notes that are
    // not failures are left out.
    struct Named;
    static std::vector<Named> failing(const std::vector<Provider>& providers);

    // One sentence: what happened and what to do.
    QString text() const;
    // A few words for lists: "key rejected", "provider unavailable".
    QString shortText() const;
    // The user has to change a key or sign in again; the rest passes or is
    // retried at the next refresh.
    bool asksToReconnect() const;
    // A failure, as opposed to a note the refresh keeps in the error field.
    bool isFailure() const { return kind != ProviderFailureKind::accountLifetime; }
    // The keyring, not the provider, failed: Retry reads it again.
    bool isKeyringProblem() const;

    // The first enabled provider whose refresh found the keyring unreadable.
    static std::optional<ProviderFailure> keyringProblem(const std::vector<Provider>& providers);
    // The person answered the unlock prompt the refresh stopped waiting for:
    // what it stored as waiting now reads as `failure` (as the refresh
    // stores a keyring failure), or goes when the keyring was unlocked.
    // True when anything changed.
    static bool answerKeyringWait(std::vector<Provider>& providers,
                                  const std::optional<KeychainVault::KeychainError>& failure);
};

struct ProviderFailure::Named {
    std::string providerName;
    ProviderFailure failure;
};

// "OpenAI needs attention — key rejected", or, for several,
// "OpenAI and 2 more need attention — see Providers". Empty for none.
QString providerFailureHeadline(const std::vector<ProviderFailure::Named>& failing);
// "OpenAI: key rejected", one per failing provider.
std::vector<QString> providerFailureLines(const std::vector<ProviderFailure::Named>& failing);

}  // namespace corvane
