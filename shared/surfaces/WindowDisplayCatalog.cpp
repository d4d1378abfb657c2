/*
 * Builds the lookup that lets stored window choices of older key forms find today's catalogue ids.
 * Each alias collects a set of ids, since one label or kind may fit several windows, and keys are
 * normalized by the provider's canonical name where provider and label form the key.
 */
#include "shared/surfaces/WindowDisplayCatalog.h"

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/NamingText.h"
#include "shared/naming/WidgetWindowLabelFormatter.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {
namespace {

std::string canonicalProvider(const std::string& slug) {
    // An unknown provider keeps its slug, so its keys still work as long as the slug stays the
    // same.
    return CanonicalWindowIdentity::providerKey(slug).value_or(slug);
}

}  // namespace

// Mixes in the same five fields that equality compares, so equal entries get equal hashes.
std::size_t WindowDisplayCatalogEntry::hash() const {
    using naming_text::hashCombine;
    using naming_text::hashOfOptional;
    std::size_t seed = std::hash<std::string>{}(id);
    hashCombine(seed, std::hash<std::string>{}(providerSlug));
    hashCombine(seed, std::hash<std::string>{}(label));
    hashCombine(seed, hashOfOptional(windowKey));
    hashCombine(seed, hashOfOptional(durationSeconds));
    return seed;
}

std::string WindowDisplayCatalogEntry::legacyKey(const std::string& provider, const std::string& label) {
    return canonicalProvider(provider) + "|" + label;
}

std::string WindowDisplayCatalogEntry::normalizedLegacyKey(const std::string& key) {
    // Splits at the first bar only: "p|a|b" has provider "p" and label "a|b".
    const auto bar = key.find('|');
    if (bar == std::string::npos) return key;
    return legacyKey(key.substr(0, bar), key.substr(bar + 1));
}

WindowAliasMap WindowDisplayCatalogEntry::aliases(const std::vector<WindowDisplayCatalogEntry>& catalog,
                                                  const std::map<std::string, std::string>& extra,
                                                  const std::vector<std::string>& legacyKeys) {
    WindowAliasMap map;
    for (const auto& entry : catalog) {
        // The taxonomy decides the kind from label, key and duration; the label alone is used when
        // it has no answer.
        const std::string kind =
            WindowLabelTaxonomy::stableKind(entry.label, entry.windowKey, entry.durationSeconds)
                .value_or(WidgetWindowLabelFormatter::stableKind(entry.label));
        map[entry.id].insert(entry.id);
        map[legacyKey(entry.providerSlug, entry.label)].insert(entry.id);
        map[entry.providerSlug + "|" + kind].insert(entry.id);
    }
    for (const auto& key : legacyKeys) {
        const auto retired = CanonicalWindowIdentity::retiredLocalIdentityComponents(key);
        // Ordinary keys are skipped here, as the loop above already covers their forms.
        if (!retired) continue;
        for (const auto& entry : catalog) {
            if (!entry.windowKey) continue;
            const auto windowKey = CanonicalWindowIdentity::windowKey(entry.windowKey);
            // Both the canonical window key and the duration token must agree, so windows that
            // differ only in length are not mixed up.
            if (windowKey && *windowKey == retired->windowKey &&
                CanonicalWindowIdentity::durationToken(entry.durationSeconds) == retired->durationToken)
                map[key].insert(entry.id);
        }
    }
    // Adds to the ids found above and never replaces them; the target is not checked against the
    // catalogue.
    for (const auto& [alias, target] : extra) map[normalizedLegacyKey(alias)].insert(target);
    return map;
}

std::vector<std::string> catalogIDs(const std::vector<WindowDisplayCatalogEntry>& catalog) {
    std::vector<std::string> ids;
    ids.reserve(catalog.size());
    for (const auto& entry : catalog) ids.push_back(entry.id);
    return ids;
}

}  // namespace corvane
