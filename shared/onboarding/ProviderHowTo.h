#pragma once
// Step-by-step help for connecting each provider, keyed by the exact,
// case-sensitive provider slug the connection sheets pass.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane {

struct ProviderHowTo {
    QString title;
    QStringList steps;
    std::optional<QUrl> docURL;  // none when the address does not parse
    std::optional<QString> safetyNote;

    static std::optional<ProviderHowTo> forSlug(const QString& slug);
    // Every slug with a how-to, in table order.
    static QStringList slugs();
    // "corvane.providerHowTo.expanded.<slug>"
    static QString expandedKey(const QString& slug);
};

}  // namespace corvane
