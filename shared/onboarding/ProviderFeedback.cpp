/*
 * Turns a snapshot of a provider connection into a plain-text report and, where an address exists,
 * a mailto link carrying it. The snapshot trims the error message as it is built, diagnostic()
 * lays out the text, and mailtoURL() encodes that same text as the mail body, so a copied and a
 * mailed report match for the same inputs. The report text is fixed English and bypasses
 * translation.
 */
#include "shared/onboarding/ProviderFeedback.h"

#include "shared/connect/BetaConnect.h"
#include "shared/shell/BuildNumber.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUrlQuery>

namespace corvane::ProviderFeedback {

ConnectionSnapshot::ConnectionSnapshot(QString slug, QString displayName, QString kind,
                                       std::optional<ProviderBetaReason> reason, QStringList expected,
                                       QSet<QString> detected, std::optional<QString> lastError)
    : providerSlug(std::move(slug)),
      providerDisplayName(std::move(displayName)),
      kindLabel(std::move(kind)),
      betaReason(reason),
      expectedSecretNames(std::move(expected)),
      detectedSecretNames(std::move(detected)) {
    // The cut happens here, so each report made from the snapshot gets the shortened message.
    // Assigning lastErrorMessage directly afterwards would bypass it.
    if (lastError) lastErrorMessage = cutForReport(*lastError);
}

Versions currentVersions() {
    Versions v;
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version is left unset, which diagnostic() prints as "?".
    if (!version.isEmpty()) v.shortVersion = version;
    v.build = QString::fromStdString(buildNumber());
    v.os = QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() + ')';
    return v;
}

QString diagnostic(const ConnectionSnapshot& s, const Versions& versions) {
    QStringList lines;
    lines << QStringLiteral("=== Corvane BETA provider report ===");
    lines << QStringLiteral("App: Corvane v") + versions.shortVersion.value_or(QStringLiteral("?")) +
                 QStringLiteral(" build ") + versions.build.value_or(QStringLiteral("?"));
    lines << QStringLiteral("OS: ") + versions.os;
    lines << QStringLiteral("Provider: ") + s.providerDisplayName + QStringLiteral(" (") + s.providerSlug + ')';
    lines << QStringLiteral("Kind: ") + s.kindLabel;
    if (s.betaReason) lines << QStringLiteral("BETA reason: ") + QString::fromStdString(provider_beta_reason::label(*s.betaReason));
    if (!s.expectedSecretNames.isEmpty()) {
        lines << QStringLiteral("Expected secret names: [") + s.expectedSecretNames.join(QStringLiteral(", ")) + ']';
        // Walks the expected names, not the detected ones. With a and b expected and b and c
        // detected, it prints a as no, b as yes, and c appears nowhere.
        for (const auto& name : s.expectedSecretNames)
            lines << QStringLiteral("  - ") + name + QStringLiteral(": detected=") +
                         (s.detectedSecretNames.contains(name) ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    // A message that is present but empty is treated like none, which avoids a heading with
    // nothing after it.
    if (s.lastErrorMessage && !s.lastErrorMessage->isEmpty())
        lines << QStringLiteral("Last error (Corvane-generated): ") + *s.lastErrorMessage;
    // Each empty QString becomes a blank line once the list is joined.
    lines << QString() << QStringLiteral("--- What's broken? ---")
          << QStringLiteral("(Describe what you saw vs. what you expected.)") << QString()
          << QStringLiteral("--- Cookie hint (optional, AI-assist welcome) ---")
          << QStringLiteral("If you used the browser DevTools (or asked an AI) to identify")
          << QStringLiteral("which cookie carries the usage/API session for this provider,")
          << QStringLiteral("paste the cookie NAME here. **Do not paste the cookie VALUE.**")
          << QStringLiteral("Example: 'usage data appears to be fetched with cookie")
          << QStringLiteral("named `auth.session-token` on /api/billing/usage'.") << QString()
          << QStringLiteral("--- Privacy ---")
          << QStringLiteral("This report contains no cookie values, no API keys, no tokens,")
          << QStringLiteral("no email and no account ids. If you paste anything else into")
          << QStringLiteral("the message body, please redact it before sending.");
    return lines.join('\n');
}

std::optional<QUrl> mailtoURL(const ConnectionSnapshot& s, const QString& address, const Versions& versions) {
    // An address of spaces alone counts as missing.
    if (address.trimmed().isEmpty()) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    // Encoded by hand so "&", "=", "+" and line feeds survive in the values.
    const auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    query.addQueryItem(QStringLiteral("subject"),
                       encoded(QStringLiteral("Corvane BETA — ") + s.providerDisplayName + QStringLiteral(" (") +
                               s.providerSlug + ')'));
    query.addQueryItem(QStringLiteral("body"), encoded(diagnostic(s, versions)));
    url.setQuery(query);
    // An invalid link is reported like a missing address, so callers have a single empty result to
    // handle.
    if (!url.isValid()) return std::nullopt;
    return url;
}

}  // namespace corvane::ProviderFeedback
