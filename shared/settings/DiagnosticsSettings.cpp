/*
 * Turns build settings, version strings and a login item status into translated texts and row
 * lists, as plain values with no side effects. The only state is two function-local constants, the
 * mailbox pattern and the acknowledgement list. The maker's addresses come in as macros, are
 * gathered by MakerLinks::build(), and are checked only when used. linkRows() checks the web
 * pages, and one private check serves both feedback functions, so the address shown and the mail
 * link agree on what is plausible.
 */
#include "shared/settings/DiagnosticsSettings.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrlQuery>

// The maker's addresses are build settings (empty: the row stays hidden).
#ifndef CORVANE_PRIVACY_POLICY_URL
#define CORVANE_PRIVACY_POLICY_URL ""
#endif
#ifndef CORVANE_TERMS_URL
#define CORVANE_TERMS_URL ""
#endif
#ifndef CORVANE_SUPPORT_URL
#define CORVANE_SUPPORT_URL ""
#endif
#ifndef CORVANE_FEEDBACK_MAILBOX
#define CORVANE_FEEDBACK_MAILBOX ""
#endif

namespace corvane::DiagnosticsSettings {
namespace {
// The context name is part of the lookup, so a translation filed under another context is not
// found. Without a translation, the English text itself is returned.
QString t(const char* english) { return QCoreApplication::translate("DiagnosticsSettings", english); }
}  // namespace

QString changeFailureMessage(bool turningOn) {
    return turningOn ? t("Corvane could not turn on start at login. Check that your autostart folder "
                         "($XDG_CONFIG_HOME/autostart, usually ~/.config/autostart) can be written, then try again.")
                     : t("Corvane could not turn off start at login. Remove dev.fennory.corvane.desktop from your "
                         "autostart folder or from your desktop's startup applications.");
}

std::optional<QString> startAtLoginWarning(const std::optional<QString>& failureMessage,
                                           platform::LoginItemStatus status) {
    // A failed change outranks the status: its text is returned even if the status reads enabled,
    // because the person has just seen the switch fail.
    if (failureMessage) return failureMessage;
    using platform::LoginItemStatus;
    // There is no default label, so compilers that warn about unhandled enumerators point here
    // when a status is added. A value outside these four falls out of the switch to the "could not
    // be confirmed" text.
    switch (status) {
        case LoginItemStatus::notRegistered:
        case LoginItemStatus::enabled: return std::nullopt;
        case LoginItemStatus::requiresApproval:
            return t("Your desktop needs approval before Corvane can start at login. Allow Corvane in your "
                     "desktop's startup applications.");
        case LoginItemStatus::notFound:
            return t("Start at login is unavailable: Corvane found no configuration folder or could not read its "
                     "autostart entry. Check $XDG_CONFIG_HOME/autostart, then try again.");
    }
    return t("Start at login status could not be confirmed. Check your desktop's startup applications and try "
             "again.");
}

QString autoUpdatesText(bool hasSigningKey) {
    return hasSigningKey ? t("Signed updates, checked daily") : t("Not configured for this build");
}

std::vector<AboutRow> versionRows(const std::string& appVersion, const QString& coreVersion,
                                  const std::optional<std::string>& bundleIdentifier) {
    // An absent id and an empty one count the same, so the row shows the fallback id instead of a
    // blank value.
    const bool hasBundle = bundleIdentifier && !bundleIdentifier->empty();
    // pricingSnapshot holds a non-ASCII middle dot, which is why it is decoded explicitly as
    // UTF-8.
    return {
        {t("App version"), QString::fromStdString(appVersion)},
        {t("Core library"), coreVersion},
        {t("Pricing snapshot"), QString::fromUtf8(pricingSnapshot)},
        {t("Application id"), QString::fromStdString(hasBundle ? *bundleIdentifier : fallbackBundleIdentifier)},
    };
}

std::vector<AboutRow> sourceRows(bool hasSigningKey) {
    return {{t("Source"), t("Corvane private repository")}, {t("Auto-updates"), autoUpdatesText(hasSigningKey)}};
}

MakerLinks MakerLinks::build() {
    // The initialisers are positional and all of one type, so swapping two would still compile and
    // put an address under the wrong title. QStringLiteral also requires each macro to expand to a
    // quoted literal.
    return {QStringLiteral(CORVANE_PRIVACY_POLICY_URL), QStringLiteral(CORVANE_TERMS_URL),
            QStringLiteral(CORVANE_SUPPORT_URL), QStringLiteral(CORVANE_FEEDBACK_MAILBOX)};
}

std::vector<LinkRow> linkRows(const MakerLinks& links) {
    std::vector<LinkRow> rows;
    auto add = [&](const QString& title, const QString& address) {
        // Strict parsing makes a malformed address invalid instead of repairing it. An unset
        // (empty) address has no host and so gives no row. The same goes for a bare site name
        // without a scheme, which parses as a path.
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            return;
        rows.push_back({title, url});
    };
    add(t("Privacy Policy"), links.privacyPolicy);
    add(t("Terms of Service"), links.terms);
    add(t("Support"), links.support);
    return rows;
}

namespace {
// The mailbox when it reads as a plain address, else empty.
QString plausibleAddress(const QString& mailbox) {
    static const QRegularExpression plausible(QStringLiteral("^[^@\\s?&#/:]+@[^@\\s?&#/:]+\\.[^@\\s?&#/:]+$"));
    const QString address = mailbox.trimmed();
    return plausible.match(address).hasMatch() ? address : QString();
}
}  // namespace

QString feedbackAddress(const MakerLinks& links) { return plausibleAddress(links.feedbackMailbox); }

std::optional<QUrl> feedbackMailURL(const QString& mailbox) {
    const QString address = plausibleAddress(mailbox);
    // Without this check, an unset mailbox would still produce a mailto link, one with a subject
    // but no recipient.
    if (address.isEmpty()) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // The space is written as %20 because the query is handed over already encoded, and strict
    // mode does not repair a raw one.
    url.setQuery(QStringLiteral("subject=Corvane%20feedback"), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QString localFirstStatement() {
    return t("Corvane is local-first. No inference proxy, no prompt or completion storage, and no behavioral "
             "analytics. Provider keys live in the desktop keyring (Secret Service). A build configured with a "
             "crash-report address sends that service only scrubbed crash and performance diagnostics.");
}

const std::vector<Acknowledgement>& acknowledgements() {
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // returned reference.
    static const std::vector<Acknowledgement> rows = {
        {QStringLiteral("Qt 6 (Widgets, Charts, WebEngine, D-Bus)"), QStringLiteral("LGPL-3.0")},
        {QStringLiteral("Boost.Asio and Boost.Beast"), QStringLiteral("BSL-1.0")},
        {QStringLiteral("libcurl"), QStringLiteral("curl license")},
        {QStringLiteral("nlohmann/json"), QStringLiteral("MIT")},
        {QStringLiteral("date (Howard Hinnant)"), QStringLiteral("MIT")},
        {QStringLiteral("OpenSSL 3 (AES-GCM, HKDF, SHA-2, Ed25519)"), QStringLiteral("Apache-2.0")},
        {QStringLiteral("ICU"), QStringLiteral("Unicode License")},
        {QStringLiteral("libsecret"), QStringLiteral("LGPL-2.1")},
        {QStringLiteral("Avahi"), QStringLiteral("LGPL-2.1")},
        {QStringLiteral("libqrencode"), QStringLiteral("LGPL-2.1")},
        {QStringLiteral("libuuid (util-linux)"), QStringLiteral("BSD-3-Clause")},
        {QStringLiteral("nghttp2"), QStringLiteral("MIT")},
        {QStringLiteral("libsystemd"), QStringLiteral("LGPL-2.1")},
    };
    return rows;
}

QString disclosureResetMessage() { return t("Unofficial connector acknowledgements reset."); }

}  // namespace corvane::DiagnosticsSettings
