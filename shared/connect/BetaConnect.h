#pragma once
// The beta subscription connectors without their widgets: the connector
// table, the gate that shows the coming-soon panel, the status row, the
// capture decision with its 90-second time-out, and the keychain steps of
// a captured session.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "shared/connect/ClaudeAiConnect.h"
#include "shared/connect/CredentialSteps.h"

namespace corvane {

struct Provider;
class ProviderStore;

struct SubscriptionConnectConfig {
    QString name;
    QUrl chatUrl;
    QStringList cookieNames;
    QString vaultKeyPrefix;

    // First exact, case-sensitive key match; a fallback record otherwise.
    static SubscriptionConnectConfig forSlug(const QString& slug);
    // The thirteen slugs of the table, in table order.
    static const QStringList& tableSlugs();
    QString sessionAccount() const { return vaultKeyPrefix + QStringLiteral("_session_cookie"); }
};

// Letters and numbers lower-cased, anything else an underscore, per
// perceived character.
QString vaultKeyComponent(const QString& cookieName);

struct SubscriptionConnectStatus {
    enum class Kind { error, loadingPage, waitingForLogin, captured, timedOut };
    Kind kind = Kind::loadingPage;
    QString message;
    static SubscriptionConnectStatus error(QString m) { return {Kind::error, std::move(m)}; }
    static SubscriptionConnectStatus loadingPage() { return {Kind::loadingPage, {}}; }
    static SubscriptionConnectStatus waitingForLogin() { return {Kind::waitingForLogin, {}}; }
    static SubscriptionConnectStatus captured() { return {Kind::captured, {}}; }
    static SubscriptionConnectStatus timedOut() { return {Kind::timedOut, {}}; }
    bool operator==(const SubscriptionConnectStatus&) const = default;
};

// The only text of these sheets whose language the sheet picks itself.
QString betaTimeOutText(bool polish);
StatusRow betaStatusRow(const SubscriptionConnectStatus& status, bool polish);

// The first provider with this slug, when it has a usage connector: only
// then do sign-in and storage run; otherwise the coming-soon panel.
const Provider* betaSignInProvider(const ProviderStore& store, const QString& slug);

// The cookie check: matched cookies end capture, 90 s without any do too.
class BetaCookieCapture {
public:
    using Clock = std::chrono::steady_clock;
    struct Outcome {
        enum class Kind { ignored, captured, waiting, timedOut };
        Kind kind = Kind::ignored;
        std::vector<BrowserCookieRecord> matched;
        std::string logLine;
    };
    explicit BetaCookieCapture(SubscriptionConnectConfig config, std::chrono::seconds timeout = std::chrono::seconds(90))
        : config_(std::move(config)), timeout_(timeout) {}
    Outcome evaluate(const std::vector<BrowserCookieRecord>& cookies, Clock::time_point now);
    bool ended() const { return ended_; }

private:
    SubscriptionConnectConfig config_;
    std::chrono::seconds timeout_;
    bool ended_ = false;
    std::optional<Clock::time_point> waitingSince_;
};

// The session entry (cookie-header form) and one entry per cookie.
std::vector<CredentialStep> betaSessionSteps(const SubscriptionConnectConfig& config,
                                             const std::vector<BrowserCookieRecord>& cookies);

// A report's error text: up to 240 UTF-16 units unchanged, else cut at the
// last grapheme boundary within them and followed by an ellipsis.
QString cutForReport(const QString& text, int limit = 240);

}  // namespace corvane
