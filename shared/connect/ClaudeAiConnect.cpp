#include "shared/connect/ClaudeAiConnect.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane {

namespace {
QString trClaudeAiConnect(const char* text) { return QCoreApplication::translate("ConnectClaudeAiSheet", text); }
using Color = ConnectTint::Color;

std::string joinedSorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out;
}
std::string nameAtDomain(const BrowserCookieRecord& c) { return (c.name + "@" + c.domain).toStdString(); }
}  // namespace

QString ClaudeWebSettings::origin() const {
    QString o = QStringLiteral("https://") + host;
    if (port > 0 && port != 443) o += QStringLiteral(":%1").arg(port);
    return o;
}

QUrl ClaudeWebSettings::loginURL() const { return QUrl(origin() + QStringLiteral("/login")); }

QStringList ClaudeWebSettings::clearingList() const {
    return QStringList{host, QStringLiteral(".") + host} + otherClearingDomains;
}

StatusRow claudeStatusRow(const ConnectStatus& status, const QString& host) {
    switch (status.kind) {
    case ConnectStatus::Kind::loadingPage:
        return {QString(), {Color::secondary}, trClaudeAiConnect("Loading %1…").arg(host), {Color::secondary},
                {Color::quaternary}};
    case ConnectStatus::Kind::waitingForLogin:
        return {QStringLiteral("person.crop.circle.dashed"), {Color::orange},
                trClaudeAiConnect("Waiting for you to finish logging in. The cookie capture happens automatically."),
                {Color::orange}, {Color::systemYellow, 0.15}};
    case ConnectStatus::Kind::captured:
        return {QStringLiteral("checkmark.circle"), {Color::green},
                trClaudeAiConnect(
                    "Session captured. Saved to the keyring. Refreshing your usage — this sheet closes in a moment."),
                {Color::green}, {Color::systemGreen, 0.14}};
    case ConnectStatus::Kind::error:
        return {QStringLiteral("exclamationmark.triangle"), {Color::red},
                trClaudeAiConnect("Capture failed: %1").arg(status.message), {Color::red}, {Color::systemRed, 0.12}};
    }
    return {};
}

bool cookieBelongsToService(const QString& domain, const QString& host) {
    const QString d = domain.toLower();
    const QString h = host.toLower();
    return d == h || d == QStringLiteral(".") + h || d.endsWith(QStringLiteral(".") + h);
}

bool isSessionLikeCookieName(const QString& name) {
    const QString n = name.toLower();
    for (const char* word : {"session", "auth", "sid", "token"})
        if (n.contains(QLatin1String(word))) return true;
    return n.contains(QLatin1String("key")) && !n.contains(QLatin1String("color"));
}

bool isLoginAddress(const QUrl& url) { return url.toString().toLower().contains(QLatin1String("/login")); }

QString hostAndPath(const QUrl& url) {
    if (url.isEmpty()) return QStringLiteral("??");
    const QString host = url.host().isEmpty() ? QStringLiteral("?") : url.host();
    const QString path = url.path().isEmpty() ? QStringLiteral("?") : url.path();
    return host + path;
}

ClaudeCookieCheck evaluateClaudeCookies(const std::vector<BrowserCookieRecord>& cookies, const QString& host) {
    ClaudeCookieCheck check;
    std::vector<const BrowserCookieRecord*> service;
    std::vector<std::string> serviceNames, otherNames;
    for (const auto& c : cookies) {
        if (cookieBelongsToService(c.domain, host)) {
            service.push_back(&c);
            serviceNames.push_back(nameAtDomain(c));
        } else if (isSessionLikeCookieName(c.name)) {
            otherNames.push_back(nameAtDomain(c));
        }
    }
    check.logLines.emplace_back(AppLogLevel::notice, "checkCookies: claude_cookies=[" + joinedSorted(serviceNames) +
                                                         "] total=" + std::to_string(cookies.size()));
    if (!otherNames.empty())
        check.logLines.emplace_back(AppLogLevel::info,
                                    "other-domain session-like cookies: [" + joinedSorted(otherNames) + "]");
    const BrowserCookieRecord* session = nullptr;
    const BrowserCookieRecord* org = nullptr;
    for (const auto* c : service) {
        if (!session && c->name == QLatin1String("sessionKey")) session = c;
        if (!org && c->name == QLatin1String("lastActiveOrg")) org = c;
    }
    check.logLines.emplace_back(AppLogLevel::info, std::string("looking for sessionKey + lastActiveOrg: sessionKey_found=") +
                                                       (session ? "true" : "false") +
                                                       " lastActiveOrg_found=" + (org ? "true" : "false"));
    if (session && org) {
        if (session->value.isEmpty() || org->value.isEmpty()) return check;
        check.logLines.emplace_back(AppLogLevel::notice,
                                    "captured both cookies: sessionKey_present=true org_present=true");
        check.capture = std::make_pair(session->value, org->value);
        return check;
    }
    check.waiting = true;
    return check;
}

QString sanitizedScriptText(const QVariant& value) {
    if (!value.isValid() || value.typeId() != QMetaType::QString) return QStringLiteral("?");
    const QString raw = value.toString();
    QString out;
    for (const QChar ch : raw) {
        if (out.size() >= 200) break;
        if (ch.category() == QChar::Other_Control || ch == QChar(0x2028) || ch == QChar(0x2029)) continue;
        out.append(ch);
    }
    return out;
}

}  // namespace corvane
