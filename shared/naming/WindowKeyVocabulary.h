#pragma once
// The window key vocabulary: folding of provider-side window keys, the
// deprecated key names, and the two facts every window label is made of,
// its model scope ("Sonnet", "Codex Spark") and its cadence ("5h", "weekly").
//
// Pure functions over constant tables, callable from any thread. Texts are
// UTF-8 and English, except "Scope not provided", which is looked up in the
// translation table (context "WindowLabelTaxonomy").

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::WindowLabelTaxonomy {

using OptionalText = std::optional<std::string>;
using OptionalSeconds = std::optional<std::int64_t>;

// Deprecated folded key -> current key.
const std::vector<std::pair<std::string, std::string>>& deprecatedWindowKeyAliases();

// Trimmed, lower-cased, "-", "." and " " turned into "_", runs of "_"
// collapsed, "_" removed from both ends; "" for none.
std::string canonicalWindowKey(const OptionalText& key);
// canonicalWindowKey with a deprecated key replaced by its current one.
std::string resolvedWindowKey(const OptionalText& key);
bool isDeprecatedWindowKeyAlias(const OptionalText& key);

// Display name of a scope key fragment ("oauth_apps" -> "OAuth apps").
OptionalText scopeDisplayName(const std::string& scopeKey);
// Model scope named by a resolved window key ("seven_day_sonnet" -> "Sonnet").
OptionalText modelScopeName(const std::string& resolvedKey);
// Model scope read from a raw label's words ("Sonnet only" -> "Sonnet").
OptionalText labelScopeName(const std::string& rawLabel);
// The window's scope: from its key when it has one, else from its label.
OptionalText scopeName(const std::string& rawLabel, const OptionalText& windowKey);

// Cadence tokens are "3h", "5h", "daily", "weekly" and "monthly".
OptionalText keyCadenceToken(const std::string& resolvedKey);
OptionalText labelCadenceToken(const std::string& rawLabel);
// Length first, then key, then label words.
OptionalText cadenceToken(const std::string& rawLabel, const OptionalText& windowKey,
                          OptionalSeconds limitWindowSeconds);
// Token of a listed length (10800, 18000, 86400, 604800, 2592000...2678400).
OptionalText lengthCadenceToken(OptionalSeconds limitWindowSeconds);

// Model key of a resolved key ("seven_day_sonnet" -> "model-sonnet").
OptionalText canonicalModelKey(const std::string& resolvedKey);
// True when the key starts with a cadence prefix followed by "_".
bool hasModelScopePrefix(const std::string& key);

}  // namespace corvane::WindowLabelTaxonomy
