#pragma once
// The facts that name one usage window of one provider, handing out every
// label of that window. Compared and hashed by its five fields, so it can
// stand for the window in sets and maps.

#include "shared/naming/WindowKeyVocabulary.h"

#include <cstddef>
#include <functional>
#include <string>

namespace corvane {

struct ProviderMetricDescriptor {
    std::string providerName;
    std::string providerSlug;
    WindowLabelTaxonomy::OptionalText providerWindowKey;
    WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds;
    std::string rawProviderLabel;

    WindowLabelTaxonomy::OptionalText scopeName() const;
    // Cadence token such as "5h" or "weekly".
    WindowLabelTaxonomy::OptionalText cadenceName() const;
    // "Claude Sonnet weekly"; compactLabel and fullLabel give the same text.
    std::string canonicalLabel() const;
    std::string compactLabel() const { return canonicalLabel(); }
    std::string fullLabel() const { return canonicalLabel(); }
    // "CL·SN".
    std::string microLabel() const;
    // "Claude, 5-hour session limit."
    std::string accessibilityLabel() const;
    // "Provider label: “Weekly · Sonnet”." or "Provider label unavailable."
    std::string providerDisclosure() const;

    bool operator==(const ProviderMetricDescriptor&) const = default;
    std::size_t hash() const;
};

namespace WindowLabelTaxonomy {
// The descriptor built with the argument order of the label functions.
ProviderMetricDescriptor descriptor(const std::string& providerName, const std::string& providerSlug,
                                    const std::string& rawLabel, const OptionalText& windowKey,
                                    OptionalSeconds limitWindowSeconds);
}  // namespace WindowLabelTaxonomy

}  // namespace corvane

template <>
struct std::hash<corvane::ProviderMetricDescriptor> {
    std::size_t operator()(const corvane::ProviderMetricDescriptor& d) const noexcept { return d.hash(); }
};
