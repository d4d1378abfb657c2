#include "shared/connect/ApiKeyVendors.h"

#include "shared/connect/TokenChecks.h"

namespace corvane {

std::string ApiKeyGuidedProviderConfig::normalizedSlug(const std::string& slug) {
    static const std::string suffix = "-api";
    if (slug.size() >= suffix.size() && slug.compare(slug.size() - suffix.size(), suffix.size(), suffix) == 0)
        return slug.substr(0, slug.size() - suffix.size());
    return slug;
}

std::vector<std::string> ApiKeyGuidedProviderConfig::candidateSlugs(const std::string& slug) {
    const std::string base = normalizedSlug(slug);
    return {slug, base, base + "-api"};
}

QString ApiKeyGuidedProviderConfig::prepared(const QString& candidate) {
    return candidate.trimmed();
}

const QRegularExpression& ApiKeyGuidedProviderConfig::expression() const {
    if (!compiledReady_) {
        compiled_ = QRegularExpression(keyPattern);
        compiledReady_ = true;
    }
    return compiled_;
}

bool ApiKeyGuidedProviderConfig::matches(const QString& candidate) const {
    const QString key = prepared(candidate);
    // Also keeps the pattern off huge clipboard texts.
    if (isTooLong(key)) return false;
    if (!keyPrefix.isEmpty() && !key.startsWith(keyPrefix)) return false;
    if (isFallback()) return perceivedLength(key) > 20 && !key.contains(QLatin1Char(' '));
    return expression().match(key).hasMatch();
}

}  // namespace corvane
