/*
 * Turns the descriptor's five stored facts into label texts by passing them to the taxonomy's free
 * functions on each call. Nothing is cached, so a changed field shows in the next label. The
 * accessibility sentence, the disclosure sentence and the hash are put together here, the last
 * from the same fields that equality compares.
 */
#include "shared/naming/ProviderMetricDescriptor.h"

#include <QCoreApplication>

#include "shared/naming/MicroLabels.h"
#include "shared/naming/NamingText.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

using namespace naming_text;

WindowLabelTaxonomy::OptionalText ProviderMetricDescriptor::scopeName() const {
    return WindowLabelTaxonomy::scopeName(rawProviderLabel, providerWindowKey);
}

WindowLabelTaxonomy::OptionalText ProviderMetricDescriptor::cadenceName() const {
    return WindowLabelTaxonomy::cadenceToken(rawProviderLabel, providerWindowKey, limitWindowSeconds);
}

std::string ProviderMetricDescriptor::canonicalLabel() const {
    return WindowLabelTaxonomy::fullLabel(providerName, providerSlug, rawProviderLabel, providerWindowKey,
                                          limitWindowSeconds);
}

std::string ProviderMetricDescriptor::microLabel() const {
    return WindowLabelTaxonomy::microLabel(providerName, providerSlug, rawProviderLabel, providerWindowKey,
                                           limitWindowSeconds);
}

std::string ProviderMetricDescriptor::accessibilityLabel() const {
    // providerLabel takes the window key before the raw label, the reverse of the other taxonomy
    // calls here.
    return WindowLabelTaxonomy::providerLabel(providerName, providerSlug, providerWindowKey, rawProviderLabel) +
           ", " +
           WindowLabelTaxonomy::descriptiveWindowLabel(rawProviderLabel, providerWindowKey, limitWindowSeconds) + ".";
}

std::string ProviderMetricDescriptor::providerDisclosure() const {
    // Trimming first makes a label of white space alone count as unavailable instead of being
    // quoted as blanks.
    const std::string label = s(trim(q(rawProviderLabel)));
    if (label.empty()) return QCoreApplication::translate("ProviderMetricDescriptor", "Provider label unavailable.").toStdString();
    return QCoreApplication::translate("ProviderMetricDescriptor", "Provider label: \u201C%1\u201D.")
        .arg(QString::fromStdString(label))
        .toStdString();
}

// Mixing depends on the order of the fields. Equality is defaulted and picks up a new field by
// itself, but this list has to be extended by hand.
std::size_t ProviderMetricDescriptor::hash() const {
    std::size_t seed = 0;
    naming_text::hashCombine(seed, std::hash<std::string>{}(providerName));
    naming_text::hashCombine(seed, std::hash<std::string>{}(providerSlug));
    naming_text::hashCombine(seed, hashOfOptional(providerWindowKey));
    naming_text::hashCombine(seed, hashOfOptional(limitWindowSeconds));
    naming_text::hashCombine(seed, std::hash<std::string>{}(rawProviderLabel));
    return seed;
}

ProviderMetricDescriptor WindowLabelTaxonomy::descriptor(const std::string& providerName,
                                                         const std::string& providerSlug, const std::string& rawLabel,
                                                         const OptionalText& windowKey,
                                                         OptionalSeconds limitWindowSeconds) {
    // Aggregate initialisation goes by position: the struct keeps the raw label last, while the
    // parameters have it third.
    return ProviderMetricDescriptor{providerName, providerSlug, windowKey, limitWindowSeconds, rawLabel};
}

}  // namespace corvane
