#pragma once
// The sanitised report a beta provider's feedback bar mails or copies. It is
// built only from the snapshot and the app and OS versions: secret values
// never enter a snapshot, and detected names that are not expected are left
// out.

#include "shared/model/ProviderTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane::ProviderFeedback {

struct ConnectionSnapshot {
    ConnectionSnapshot(QString providerSlug, QString providerDisplayName, QString kindLabel,
                       std::optional<ProviderBetaReason> betaReason, QStringList expectedSecretNames,
                       QSet<QString> detectedSecretNames, std::optional<QString> lastErrorMessage);

    QString providerSlug;
    QString providerDisplayName;
    QString kindLabel;
    std::optional<ProviderBetaReason> betaReason;
    QStringList expectedSecretNames;
    QSet<QString> detectedSecretNames;
    std::optional<QString> lastErrorMessage;  // cut to 240 characters + "…"
};

struct Versions {
    std::optional<QString> shortVersion;
    std::optional<QString> build;
    QString os;  // e.g. "Debian GNU/Linux 12 (bookworm)"
};

// The running program's versions and the OS line from QSysInfo.
Versions currentVersions();
QString diagnostic(const ConnectionSnapshot& snapshot, const Versions& versions);
// mailto:<address>?subject=…&body=…; none without an address.
std::optional<QUrl> mailtoURL(const ConnectionSnapshot& snapshot, const QString& address, const Versions& versions);

}  // namespace corvane::ProviderFeedback
