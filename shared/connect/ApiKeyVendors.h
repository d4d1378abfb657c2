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

    // Keys are compared longest-first against nothing else: a candidate is
    // trimmed and cut to maxCandidateLength before any check.
    static constexpr int maxCandidateLength = 512;

    // A slug ending in exactly "-api" loses it; any other slug is unchanged.
    static std::string normalizedSlug(const std::string& slug);
    // The record of the (normalised) slug, or the fallback record.
    static const ApiKeyGuidedProviderConfig& forSlug(const std::string& slug);
    // The slug, its normalised form and that form with "-api" appended.
    static std::vector<std::string> candidateSlugs(const std::string& slug);

    bool isFallback() const { return keyPrefix.isEmpty() && keyPattern == QStringLiteral(".+"); }
    // The key check on a candidate as copied or typed.
    bool matches(const QString& candidate) const;
    // Trimmed and cut to maxCandidateLength.
    static QString prepared(const QString& candidate);

    const QRegularExpression& expression() const;

private:
    mutable QRegularExpression compiled_;
    mutable bool compiledReady_ = false;
};

}  // namespace corvane
