#include "shared/connect/BetaConnect.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include "shared/model/Provider.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
QString trBetaConnect(const char* text) { return QCoreApplication::translate("ConnectSubscriptionWebViewSheet", text); }
using Color = ConnectTint::Color;

struct TableRow {
    const char* slug;
    const char* name;
    const char* host;  // the site's host: a configuration value
    const char* path;
    QStringList cookies;
    const char* prefix;
};

const std::vector<TableRow>& table() {
    static const std::vector<TableRow> rows = {
        {"gemini-subscription", "Gemini", "gemini.google.com", "/", {"__Secure-1PSID", "__Secure-1PSIDTS"}, "gemini_subscription"},
        {"grok-subscription", "Grok", "grok.com", "/", {"auth_token", "ct0"}, "grok_subscription"},
        {"deepseek-subscription", "DeepSeek", "chat.deepseek.com", "/", {"userToken"}, "deepseek_subscription"},
        {"mistral-subscription", "Mistral Le Chat", "chat.mistral.ai", "/", {"__Secure-next-auth.session-token"}, "mistral_subscription"},
        {"perplexity-subscription", "Perplexity", "www.perplexity.ai", "/", {"__Secure-next-auth.session-token"}, "perplexity_subscription"},
        {"github-copilot-subscription", "GitHub Copilot", "github.com", "/settings/copilot", {"user_session", "_gh_sess"}, "github_copilot_subscription"},
        {"cursor-subscription", "Cursor", "cursor.com", "/settings/billing", {"WorkosCursorSessionToken"}, "cursor_subscription"},
        {"ms-copilot-subscription", "Microsoft Copilot", "copilot.microsoft.com", "/", {"MUID", "_U"}, "ms_copilot_subscription"},
        {"v0-subscription", "v0 by Vercel", "v0.dev", "/chat", {"authjs.session-token", "__Secure-authjs.session-token"}, "v0_subscription"},
        {"lovable-subscription", "Lovable", "lovable.dev", "/", {"sb-access-token", "sb-refresh-token"}, "lovable_subscription"},
        {"windsurf-subscription", "Windsurf (Codeium)", "codeium.com", "/account", {"codeium_session", "next-auth.session-token"}, "windsurf_subscription"},
        {"replit-subscription", "Replit", "replit.com", "/~", {"connect.sid", "replit_authed"}, "replit_subscription"},
        {"you-subscription", "You.com Pro", "you.com", "/", {"stytch_session", "stytch_session_jwt"}, "you_subscription"},
    };
    return rows;
}
}  // namespace

SubscriptionConnectConfig SubscriptionConnectConfig::forSlug(const QString& slug) {
    for (const auto& row : table())
        if (slug == QLatin1String(row.slug))
            return {QString::fromUtf8(row.name),
                    QUrl(QStringLiteral("https://") + QLatin1String(row.host) + QLatin1String(row.path)), row.cookies,
                    QString::fromUtf8(row.prefix)};
    return {QStringLiteral("Provider"), QUrl(QStringLiteral("https://example.invalid")), {}, QStringLiteral("unknown")};
}

const QStringList& SubscriptionConnectConfig::tableSlugs() {
    static const QStringList slugs = [] {
        QStringList s;
        for (const auto& row : table()) s << QString::fromUtf8(row.slug);
        return s;
    }();
    return slugs;
}

QString vaultKeyComponent(const QString& cookieName) {
    QString out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cookieName);
    int start = 0;
    while (start < cookieName.size()) {
        int end = finder.toNextBoundary();
        if (end <= start) end = cookieName.size();
        const QString ch = cookieName.mid(start, end - start);
        const QChar first = ch.at(0);
        out += first.isLetterOrNumber() ? ch.toLower() : QStringLiteral("_");
        start = end;
    }
    return out;
}

QString betaTimeOutText(bool polish) {
    return polish ? QStringLiteral("Nie znaleziono oczekiwanej sesji — nazwa cookie mogła się zmienić. Użyj Report Issue.")
                  : QStringLiteral("Couldn't find the expected session — the cookie name may have changed. Use Report Issue.");
}

StatusRow betaStatusRow(const SubscriptionConnectStatus& status, bool polish) {
    switch (status.kind) {
    case SubscriptionConnectStatus::Kind::loadingPage:
        return {QString(), {Color::secondary}, trBetaConnect("Loading sign-in page..."), {Color::secondary},
                {Color::quaternary}};
    case SubscriptionConnectStatus::Kind::waitingForLogin:
        return {QStringLiteral("person.crop.circle.dashed"), {Color::orange},
                trBetaConnect("Waiting for sign-in. Cookie capture runs automatically every 2 seconds."),
                {Color::orange}, {Color::systemYellow, 0.15}};
    case SubscriptionConnectStatus::Kind::captured:
        return {QStringLiteral("checkmark.circle"), {Color::green},
                trBetaConnect("Session captured and saved to the system keyring. This sheet closes in a moment."),
                {Color::green}, {Color::systemGreen, 0.14}};
    case SubscriptionConnectStatus::Kind::timedOut:
        return {QStringLiteral("exclamationmark.triangle"), {Color::red}, betaTimeOutText(polish), {Color::red},
                {Color::systemRed, 0.12}};
    case SubscriptionConnectStatus::Kind::error:
        return {QStringLiteral("exclamationmark.triangle"), {Color::red},
                trBetaConnect("Capture failed: %1").arg(status.message), {Color::red}, {Color::systemRed, 0.12}};
    }
    return {};
}

const Provider* betaSignInProvider(const ProviderStore& store, const QString& slug) {
    const std::string s = slug.toStdString();
    for (const auto& p : store.providers())
        if (p.slug == s) return p.hasUsageConnector() ? &p : nullptr;
    return nullptr;
}

BetaCookieCapture::Outcome BetaCookieCapture::evaluate(const std::vector<BrowserCookieRecord>& cookies,
                                                       Clock::time_point now) {
    Outcome out;
    if (ended_) return out;
    const std::set<QString> expected(config_.cookieNames.begin(), config_.cookieNames.end());
    for (const auto& c : cookies)
        if (expected.count(c.name)) out.matched.push_back(c);
    out.logLine = "cookie poll " + config_.name.toStdString() + ": matched=" + std::to_string(out.matched.size()) +
                  " expected=" + std::to_string(expected.size());
    if (!out.matched.empty()) {
        ended_ = true;
        waitingSince_.reset();
        out.kind = Outcome::Kind::captured;
        return out;
    }
    if (!waitingSince_) waitingSince_ = now;
    if (now - *waitingSince_ >= timeout_) {
        ended_ = true;
        out.kind = Outcome::Kind::timedOut;
    } else {
        out.kind = Outcome::Kind::waiting;
    }
    return out;
}

std::vector<CredentialStep> betaSessionSteps(const SubscriptionConnectConfig& config,
                                             const std::vector<BrowserCookieRecord>& cookies) {
    QStringList pairs;
    for (const auto& c : cookies) pairs << c.name + QLatin1Char('=') + c.value;
    std::vector<CredentialStep> steps;
    steps.push_back(CredentialStep::write(config.sessionAccount().toStdString(), pairs.join(QStringLiteral("; ")).toStdString()));
    for (const auto& c : cookies)
        steps.push_back(CredentialStep::write((config.vaultKeyPrefix + QLatin1Char('_') + vaultKeyComponent(c.name)).toStdString(),
                                              c.value.toStdString()));
    return steps;
}

QString cutForReport(const QString& text, int limit) {
    if (text.size() <= limit) return text;
    // The cut falls on the last grapheme boundary within the limit, so no
    // character (an emoji, a combined letter) is split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(limit);
    const int cut = finder.isAtBoundary() ? limit : finder.toPreviousBoundary();
    return text.left(cut < 0 ? 0 : cut) + QChar(0x2026);
}

}  // namespace corvane
