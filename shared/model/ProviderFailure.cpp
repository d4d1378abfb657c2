#include "shared/model/ProviderFailure.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

#include "shared/model/Provider.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

namespace {

using Kind = ProviderFailureKind;

QString tr(const char* text) { return QCoreApplication::translate("ProviderFailure", text); }

std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

using KeyringReason = KeychainVault::KeychainError::Reason;

Kind keyringKind(KeyringReason reason) {
    switch (reason) {
        case KeyringReason::locked: return Kind::keyringLocked;
        case KeyringReason::noService: return Kind::keyringAbsent;
        case KeyringReason::notAnswering: return Kind::keyringNotAnswering;
        case KeyringReason::waitingForUnlock: return Kind::keyringWaiting;
        case KeyringReason::stopped: return Kind::keyringStopped;
        case KeyringReason::other: break;
    }
    return Kind::keyringUnavailable;
}

// What the provider said, after its "answered with an error: ".
constexpr std::string_view kAnsweredWithError = "answered with an error: ";

Kind classify(std::string_view stored) {
    const std::string text = lowered(stored);
    const auto has = [&text](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&text](const char* w) { return text.find(w) != std::string::npos; });
    };
    // First: the provider's own words may hold any of the phrases below.
    if (text.find(kAnsweredWithError) != std::string::npos) return Kind::providerMessage;
    if (has({"account-lifetime usage"})) return Kind::accountLifetime;
    if (has({"use an admin api key"})) return Kind::adminKeyNeeded;
    if (has({"needs a management key"})) return Kind::managementKeyNeeded;
    // A transport failure names itself first; its detail may hold any
    // number ("timed out after 401 milliseconds").
    const bool transport = text.rfind("network error", 0) == 0 || text.rfind("network issue", 0) == 0;
    if (transport && has({"timed out", "timeout"})) return Kind::timedOut;
    if (transport && has({"ssl", "tls", "certificate"})) return Kind::secureConnection;
    if (transport) return Kind::network;
    // Before the statuses: the check answers with a 403 that is no refused key.
    if (text.rfind("bot check", 0) == 0) return Kind::botCheck;
    if (text.rfind("keychain:", 0) == 0 || has({"keyring"}))
        return keyringKind(KeychainVault::keyringReasonOf(stored).value_or(KeyringReason::other));
    // Before 401 and 403 were told apart, both were stored as this one text.
    if (has({"insufficient or expired"})) return Kind::authRefused;
    if (has({"auth rejected", "http 401"})) return Kind::keyRejected;
    if (has({"auth expired", "status 401", "unauthorized"}) || (has({"reconnect"}) && has({"expired"})))
        return Kind::signInExpired;
    if (has({"auth insufficient", "lacks billing permission", "http 403", "status 403"}))
        return Kind::permissionMissing;
    if (has({"rate limited", "rate-limiting", "http 429", "status 429"})) return Kind::rateLimited;
    if (has({"provider unavailable", "5xx"})) return Kind::providerUnavailable;
    if (has({"response parse error", "unexpected data", "unsupported data shape"})) return Kind::dataFormat;
    if (has({"missing"}) && has({"credential"})) return Kind::missingCredential;
    if (has({"timed out", "timeout"})) return Kind::timedOut;
    if (has({"ssl", "tls", "certificate"})) return Kind::secureConnection;
    if (has({"could not resolve", "couldn't connect", "failed to connect"})) return Kind::network;
    static const QRegularExpression status(QStringLiteral("\\bhttp [1-9][0-9][0-9]\\b"));
    if (status.match(QString::fromStdString(text)).hasMatch()) return Kind::unexpectedAnswer;
    if (has({"service issue", "provider error"})) return Kind::serviceIssue;
    if (has({"usage stale", "will retry automatically"})) return Kind::usageStale;
    return Kind::other;
}

// "HTTP 302 Found" out of "provider error: HTTP 302 Found".
QString statusOf(const std::string& stored) {
    static const QRegularExpression status(QStringLiteral("\\bHTTP [1-9][0-9][0-9]\\b[^\u2014;,.]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = status.match(QString::fromStdString(stored));
    return match.hasMatch() ? match.captured(0).trimmed() : QStringLiteral("HTTP");
}

// "Claude.ai" out of "bot check — Claude.ai refused the automated request…".
QString serviceOf(const std::string& stored) {
    static const QRegularExpression service(QStringLiteral("^bot check \u2014 (.+?) refused "));
    const auto match = service.match(QString::fromStdString(stored));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString providerWords(const std::string& stored) {
    const auto at = lowered(stored).find(kAnsweredWithError);
    if (at == std::string::npos) return {};
    return QString::fromStdString(stored.substr(at + kAnsweredWithError.size())).trimmed();
}

}  // namespace

ProviderFailure ProviderFailure::of(std::string_view stored) { return {classify(stored), std::string(stored)}; }

ProviderFailure ProviderFailure::ofKeyring(KeyringReason reason) { return {keyringKind(reason), {}}; }

std::optional<ProviderFailure> ProviderFailure::of(const Provider& provider) {
    if (!provider.enabled) return std::nullopt;
    for (const auto* field : {&provider.claudeAiUsageError, &provider.chatgptUsageError, &provider.apiSpendError}) {
        if (!field->has_value()) continue;
        if ((*field)->empty()) return std::nullopt;
        return of(**field);
    }
    return std::nullopt;
}

std::vector<ProviderFailure::Named> ProviderFailure::failing(const std::vector<Provider>& providers) {
    std::vector<Named> out;
    for (const auto& p : providers)
        // Named as Today, the popover and the window headline name it.
        if (auto failure = of(p); failure && failure->isFailure())
            out.push_back({WindowLabelTaxonomy::providerLabel(p.displayName, p.slug), std::move(*failure)});
    return out;
}

QString ProviderFailure::text() const {
    switch (kind) {
        case Kind::signInExpired: return tr("Sign-in expired \u2014 reconnect.");
        case Kind::botCheck: {
            const QString service = serviceOf(stored);
            if (service.isEmpty())
                return tr("The provider refused the automated request; Corvane will try again later.");
            return tr("%1 refused the automated request; Corvane will try again later.").arg(service);
        }
        case Kind::keyRejected: return tr("The provider rejected the key (HTTP 401) \u2014 paste a valid key.");
        case Kind::permissionMissing:
            return tr("The key works but lacks billing permission (HTTP 403) \u2014 use a billing or admin key.");
        case Kind::authRefused:
            return tr("The provider refused the key \u2014 reconnect with a billing or admin key.");
        case Kind::adminKeyNeeded:
            return tr("This is not an Anthropic Admin API key \u2014 cost reports need one (sk-ant-admin\u2026); an "
                      "organisation admin creates it at console.anthropic.com/settings/admin-keys.");
        case Kind::managementKeyNeeded:
            return tr("OpenRouter's credits need a management key, not an ordinary API key \u2014 create one at "
                      "openrouter.ai/settings/management-keys.");
        case Kind::providerMessage:
            return tr("The provider answered with an error: \u201C%1\u201D \u2014 Corvane tries again at the next "
                      "refresh.")
                .arg(providerWords(stored));
        case Kind::missingCredential: return tr("No key or sign-in stored \u2014 reconnect.");
        case Kind::keyringLocked:
            return tr("The keyring is locked \u2014 Corvane could not read your keys. Unlock it and click Retry.");
        case Kind::keyringAbsent:
            return tr("No keyring service is running on this desktop, so Corvane cannot read or keep your keys \u2014 "
                      "install or start GNOME Keyring or KDE Wallet, then click Retry.");
        case Kind::keyringNotAnswering:
            return tr("The keyring did not answer in time \u2014 Corvane could not read your keys. Click Retry.");
        case Kind::keyringWaiting:
            return tr("Waiting for you to unlock the keyring \u2014 its prompt is open; Corvane reads your keys as soon "
                      "as you unlock it.");
        case Kind::keyringStopped:
            return tr("The keyring service stopped \u2014 Corvane could not read your keys. Start it again or log in "
                      "anew, then click Retry.");
        case Kind::keyringUnavailable:
            return tr("The key could not be read from the keyring \u2014 unlock the keyring, then refresh.");
        case Kind::rateLimited:
            return tr("The provider is limiting requests (HTTP 429) \u2014 Corvane tries again at the next refresh.");
        case Kind::providerUnavailable:
            return tr("The provider's service failed (HTTP 5xx) \u2014 Corvane tries again at the next refresh.");
        case Kind::unexpectedAnswer:
            return tr("The provider answered %1 instead of usage data \u2014 check the key's account, then refresh.")
                .arg(statusOf(stored));
        case Kind::timedOut:
            return tr("The provider did not answer in time \u2014 check your connection; Corvane tries again at the "
                      "next refresh.");
        case Kind::secureConnection:
            return tr("No secure connection to the provider (TLS) \u2014 check the network, a proxy or the system's "
                      "certificates.");
        case Kind::network: return tr("Could not reach the provider \u2014 check your connection, then refresh.");
        case Kind::dataFormat: return tr("Provider data format changed \u2014 update Corvane or retry later.");
        case Kind::serviceIssue:
            return tr("The provider reported a problem \u2014 Corvane tries again at the next refresh.");
        case Kind::usageStale: return tr("Usage stale \u2014 will retry automatically.");
        case Kind::accountLifetime: return QString::fromStdString(stored);
        case Kind::other: return tr("Needs attention \u2014 reconnect or check provider settings.");
    }
    return {};
}

QString ProviderFailure::shortText() const {
    switch (kind) {
        case Kind::signInExpired: return tr("sign-in expired");
        case Kind::botCheck: return tr("automated request refused");
        case Kind::keyRejected: return tr("key rejected");
        case Kind::permissionMissing: return tr("key lacks billing permission");
        case Kind::authRefused: return tr("key refused");
        case Kind::adminKeyNeeded: return tr("not an Admin API key");
        case Kind::managementKeyNeeded: return tr("needs a management key");
        case Kind::providerMessage: return tr("provider reported an error");
        case Kind::missingCredential: return tr("nothing stored to sign in with");
        case Kind::keyringLocked: return tr("keyring locked");
        case Kind::keyringAbsent: return tr("no keyring service");
        case Kind::keyringNotAnswering: return tr("keyring not answering");
        case Kind::keyringWaiting: return tr("waiting for you to unlock the keyring");
        case Kind::keyringStopped: return tr("keyring service stopped");
        case Kind::keyringUnavailable: return tr("keyring not readable");
        case Kind::rateLimited: return tr("rate limited");
        case Kind::providerUnavailable: return tr("provider unavailable");
        case Kind::unexpectedAnswer: return tr("unexpected answer (%1)").arg(statusOf(stored));
        case Kind::timedOut: return tr("no answer in time");
        case Kind::secureConnection: return tr("secure connection failed");
        case Kind::network: return tr("network error");
        case Kind::dataFormat: return tr("data format changed");
        case Kind::serviceIssue: return tr("provider problem");
        case Kind::usageStale: return tr("usage stale");
        case Kind::accountLifetime: return tr("lifetime usage only");
        case Kind::other: return tr("needs attention");
    }
    return {};
}

bool ProviderFailure::asksToReconnect() const {
    switch (kind) {
        case Kind::signInExpired:
        case Kind::keyRejected:
        case Kind::permissionMissing:
        case Kind::authRefused:
        case Kind::adminKeyNeeded:
        case Kind::managementKeyNeeded:
        case Kind::missingCredential: return true;
        default: return false;
    }
}

bool ProviderFailure::isKeyringProblem() const {
    switch (kind) {
        case Kind::keyringLocked:
        case Kind::keyringAbsent:
        case Kind::keyringNotAnswering:
        case Kind::keyringWaiting:
        case Kind::keyringStopped:
        case Kind::keyringUnavailable: return true;
        default: return false;
    }
}

std::optional<ProviderFailure> ProviderFailure::keyringProblem(const std::vector<Provider>& providers) {
    for (const auto& p : providers)
        if (auto failure = of(p); failure && failure->isKeyringProblem()) return failure;
    return std::nullopt;
}

bool ProviderFailure::answerKeyringWait(std::vector<Provider>& providers,
                                        const std::optional<KeychainVault::KeychainError>& failure) {
    bool changed = false;
    for (auto& p : providers) {
        for (auto* field : {&p.claudeAiUsageError, &p.chatgptUsageError, &p.apiSpendError}) {
            if (!*field || of(**field).kind != Kind::keyringWaiting) continue;
            if (failure) *field = "Keyring: " + failure->describe();
            else field->reset();
            changed = true;
        }
    }
    return changed;
}

QString providerFailureHeadline(const std::vector<ProviderFailure::Named>& failing) {
    if (failing.empty()) return {};
    const QString first = QString::fromStdString(failing.front().providerName);
    if (failing.size() == 1)
        return tr("%1 needs attention \u2014 %2").arg(first, failing.front().failure.shortText());
    return tr("%1 and %2 more need attention \u2014 see Providers").arg(first).arg(int(failing.size() - 1));
}

std::vector<QString> providerFailureLines(const std::vector<ProviderFailure::Named>& failing) {
    std::vector<QString> out;
    for (const auto& f : failing)
        out.push_back(tr("%1: %2").arg(QString::fromStdString(f.providerName), f.failure.shortText()));
    return out;
}

}  // namespace corvane
