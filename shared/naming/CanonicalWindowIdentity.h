#pragma once
// Identity of a usage window that does not depend on how its provider labels
// it: canonical provider keys for slugs, canonical window keys, the stable
// window id "provider:window:duration", and the retired
// "legacy/v1/provider/..." form still found in stored choices.
//
// Pure functions over constant tables, callable from any thread. Texts are
// UTF-8; unresolvable input gives nullopt (or "unspecified" for a duration).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::CanonicalWindowIdentity {

inline constexpr std::string_view unspecifiedDurationToken = "unspecified";
inline constexpr std::string_view retiredIdentityPrefix = "legacy/v1/provider/";

// Older or alternative slug -> the slug it stands for (exact keys).
const std::vector<std::pair<std::string, std::string>>& providerSlugAliases();
// The 29 provider keys windows are keyed under.
const std::vector<std::string>& canonicalProviderKeys();
// Window keys that name no model scope.
const std::vector<std::string>& genericWindowKeys();
// "five_hour", "seven_day", "daily", "monthly", "weekly", in this order.
const std::vector<std::string>& cadenceKeyPrefixes();

// Non-empty, at most 40 characters of a-z, 0-9 and single inner "_", and a
// generic key or a cadence prefix optionally followed by "_" and more.
bool isStableWindowKey(std::string_view key);

// Trimmed slug, aliases resolved, kept only when it is a canonical key
// (no case folding).
std::optional<std::string> providerKey(std::string_view slug);

// Trimmed provider-side key in canonical form: a few special spellings map
// to their key, otherwise "-" becomes "_" and the result must pass
// isStableWindowKey. No case folding, no alias mapping.
std::optional<std::string> windowKey(const std::optional<std::string>& key);

// Decimal seconds, or "unspecified" for none, zero or a negative length.
std::string durationToken(std::optional<std::int64_t> seconds);

// providerKey + ":" + windowKey + ":" + durationToken; none when the slug
// or the window key does not resolve.
std::optional<std::string> stableWindowID(std::string_view providerSlug, const std::optional<std::string>& windowKey,
                                          std::optional<std::int64_t> durationSeconds);

bool isRetiredLocalIdentity(std::string_view text);

struct RetiredIdentityComponents {
    std::string windowKey;
    std::string durationToken;
    bool operator==(const RetiredIdentityComponents&) const = default;
};

// "legacy/v1/provider/<p>/window/<percent-encoded key>/duration/<d>": the
// canonical window key and duration token, or none when any piece is off
// (a bad percent escape included).
std::optional<RetiredIdentityComponents> retiredLocalIdentityComponents(std::string_view text);

}  // namespace corvane::CanonicalWindowIdentity

namespace corvane::WindowLabelTaxonomy {

// True when some byte of the UTF-8 text is outside "0"-"9", "_" and "a"-"z";
// false for the empty text.
bool containsNonKeyCharacter(std::string_view text);

}  // namespace corvane::WindowLabelTaxonomy
