#pragma once
// Per-vendor facts of the guided key capture: display name, key page,
// documentation page and key form, for fourteen vendors and a fallback.

#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace corvane {

struct ApiKeyGuidedProviderConfig {
    QString name;
    QString url;      // the key page
    QString helpURL;  // the vendor's key documentation
    QString keyPattern;
    QString keyPrefix;  // empty: none required

    // No vendor's key is longer; a longer candidate is refused whole, never
    // cut to fit (a cut key would be stored and fail at the next refresh).
    static constexpr int maxKeyLength = 512;

    // A slug ending in exactly "-api" loses it; any other slug is unchanged.
    static std::string normalizedSlug(const std::string& slug);
    // The record of the (normalised) slug, or the fallback record.
    static const ApiKeyGuidedProviderConfig& forSlug(const std::string& slug);
    // The slug, its normalised form and that form with "-api" appended.
    static std::vector<std::string> candidateSlugs(const std::string& slug);

    bool isFallback() const { return keyPrefix.isEmpty() && keyPattern == QStringLiteral(".+"); }
    // The key check on a candidate as copied or typed; false for a trimmed
    // candidate longer than maxKeyLength.
    bool matches(const QString& candidate) const;
    // Trimmed of white space and line breaks at both ends.
    static QString prepared(const QString& candidate);
    static bool isTooLong(const QString& trimmed) { return trimmed.size() > maxKeyLength; }

    const QRegularExpression& expression() const;

private:
    mutable QRegularExpression compiled_;
    mutable bool compiledReady_ = false;
};

}  // namespace corvane
