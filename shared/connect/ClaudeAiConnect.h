#pragma once
// The Claude.ai connection without its widgets: the service's address
// settings, the status row, which cookies belong to the service, the cookie
// check's decision and log lines, and the sanitising of page-script reports.
// Cookie values never enter a log line.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/connect/ConnectTint.h"
#include "shared/shell/AppLogLevel.h"

namespace corvane {

// Where the service lives. The host is a setting: tests point it at a
// loopback name; the cookie domain, audit host and clearing list derive
// from it.
struct ClaudeWebSettings {
    QString host = QStringLiteral("claude.ai");
    // The clearing list after the service's own two entries, in order: the
    // vendor's domain (bare, dotted), the identity provider's main domain
    // (bare, dotted), its accounts host, its static-content and user-content
    // domains (bare, dotted).
    QStringList otherClearingDomains = {
        QStringLiteral("anthropic.com"), QStringLiteral(".anthropic.com"), QStringLiteral("google.com"),
        QStringLiteral(".google.com"), QStringLiteral("accounts.google.com"), QStringLiteral("gstatic.com"),
        QStringLiteral(".gstatic.com"), QStringLiteral("googleusercontent.com"),
        QStringLiteral(".googleusercontent.com")};
    // Non-default port (tests only); production uses 443.
    int port = -1;

    QString origin() const;     // https with the host (and port)
    QUrl loginURL() const;      // origin + "/login"
    QStringList clearingList() const;
};

// Cookie records as the embedded browser's mirror holds them.
struct BrowserCookieRecord {
    QString name;
    QString value;
    QString domain;
    QString path;
    bool operator==(const BrowserCookieRecord&) const = default;
};

struct ConnectStatus {
    enum class Kind { error, loadingPage, waitingForLogin, captured };
    Kind kind = Kind::loadingPage;
    QString message;  // error only
    static ConnectStatus error(QString m) { return {Kind::error, std::move(m)}; }
    static ConnectStatus loadingPage() { return {Kind::loadingPage, {}}; }
    static ConnectStatus waitingForLogin() { return {Kind::waitingForLogin, {}}; }
    static ConnectStatus captured() { return {Kind::captured, {}}; }
    bool operator==(const ConnectStatus&) const = default;
};

struct StatusRow {
    QString icon;  // empty: a small progress indicator
    ConnectTint iconColor;
    QString text;
    ConnectTint textColor;
    ConnectTint background;
    bool operator==(const StatusRow&) const = default;
};
StatusRow claudeStatusRow(const ConnectStatus& status, const QString& host);

// Domain equals the host, the dotted host, or ends with "." + host
// (lower-cased). Look-alikes do not count.
bool cookieBelongsToService(const QString& domain, const QString& host);
// Lower-cased name contains session, auth, sid or token, or key but not color.
bool isSessionLikeCookieName(const QString& name);
// Any letter case of "/login" in the whole address.
bool isLoginAddress(const QUrl& url);
// Host then path of an address, a question mark for each that is missing.
QString hostAndPath(const QUrl& url);

struct ClaudeCookieCheck {
    std::vector<std::pair<AppLogLevel, std::string>> logLines;
    // Both cookies found with non-empty values: session key, then org id.
    std::optional<std::pair<QString, QString>> capture;
    // Either cookie missing: the sheet is told to wait for the sign-in.
    bool waiting = false;
};
ClaudeCookieCheck evaluateClaudeCookies(const std::vector<BrowserCookieRecord>& cookies, const QString& host);

// A page-script string as it may reach a log: at most 200 characters, no
// control characters; a question mark when missing or not text.
QString sanitizedScriptText(const QVariant& value);

namespace claude_keys {
inline constexpr const char* sessionCookie = "claude_ai_session_cookie";
inline constexpr const char* orgId = "claude_ai_org_id";
}  // namespace claude_keys

// The Claude usage reply carries at least one usable figure: either
// utilisation present (whatever its value) or at least one further window.
namespace ClaudeUsagePayloadPolicy {
inline bool hasUsableUsage(std::optional<double> fiveHourUtilization, std::optional<double> sevenDayUtilization,
                           long extraWindowCount) {
    return fiveHourUtilization.has_value() || sevenDayUtilization.has_value() || extraWindowCount > 0;
}
}  // namespace ClaudeUsagePayloadPolicy

}  // namespace corvane
