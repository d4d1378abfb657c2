/*
 * Turns a provider's window key and label text into two facts, a model scope and a cadence token,
 * by lookups in constant tables. A key is first folded to one spelling, then a deprecated name is
 * swapped for its current one, and the result is compared with the tables. modelScopeName,
 * keyCadenceToken and canonicalModelKey expect that resolved form, while scopeName and
 * cadenceToken take the provider's key as it came and resolve it themselves. For the scope, a key
 * that folds to something overrides the label; for the cadence, a listed length comes before both.
 */
#include "shared/naming/WindowKeyVocabulary.h"

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/NamingText.h"

#include <QCoreApplication>

#include <algorithm>
#include <initializer_list>

namespace corvane::WindowLabelTaxonomy {

using namespace naming_text;

namespace {

// The search is case-sensitive, so callers pass lower-cased text and lower-case parts.
bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const char* part) { return text.contains(QLatin1String(part)); });
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

// The underscore required after the base keeps longer words apart: for base "seven_day",
// "seven_day_opus" matches but "seven_days" does not. The size test comes first so that the index
// stays inside the key.
bool isCadenceOrPrefixed(const std::string& key, std::string_view base) {
    return key == base || (key.size() > base.size() && key.starts_with(base) && key[base.size()] == '_');
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& deprecatedWindowKeyAliases() {
    // The left side must be in folded form, since folded keys are compared with it. No right side
    // appears on the left, so a single replacement gives the final key; a chained entry would need
    // a second pass.
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"weekly_sonnet", "seven_day_sonnet"}, {"weekly_opus", "seven_day_opus"},
        {"weekly_design", "seven_day_omelette"}, {"weekly_cowork", "seven_day_cowork"},
        {"weekly_oauth_apps", "seven_day_oauth_apps"}, {"weekly_all", "seven_day"},
    };
    return aliases;
}

namespace {

bool isAscii(const std::string& text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Folds the separators of a trimmed, lower-cased key in place: each run of
// '_', '-', '.' and ' ' becomes one '_', none stays at either end. Returns
// the new end. One pass over plain characters (the fold runs on every label
// of every refresh).
template <typename Char>
Char* foldSeparators(Char* begin, Char* end) {
    // The write position cannot overtake the read position, because a '_' is written only after at
    // least one separator was skipped. This is what makes folding in place possible.
    Char* out = begin;
    bool separator = false;
    for (const Char* at = begin; at < end; ++at) {
        const Char c = *at;
        if (c == '_' || c == '-' || c == '.' || c == ' ') {
            separator = true;
            continue;
        }
        // A separator is held back until an ordinary character follows, and is dropped while
        // nothing has been written. "--five__hour-" therefore becomes "five_hour".
        if (separator && out > begin) *out++ = Char('_');
        separator = false;
        *out++ = c;
    }
    return out;
}

}  // namespace

std::string canonicalWindowKey(const OptionalText& key) {
    if (!key) return {};
    // The bytes of a multi-byte character cannot be lower-cased one by one, so such a key takes
    // the QString route. Both routes must follow the same folding rules, as their results are
    // compared with the same tables.
    if (!isAscii(*key)) {
        QString folded = lower(trim(q(*key)));
        // A QChar is one 16-bit code unit, so the text can be folded as char16_t. The non-const
        // data() detaches the string first, so the writes reach no other QString sharing it.
        char16_t* const begin = reinterpret_cast<char16_t*>(folded.data());
        folded.truncate(foldSeparators(begin, begin + folded.size()) - begin);
        return s(folded);
    }
    // Most keys: the same trimming and lower-casing without the round trip through UTF-16.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // Tabs and line breaks are not separators for the fold, so they have to be trimmed here or
    // they would stay in the key. For a blank key first meets last and the result is "".
    std::size_t first = 0, last = key->size();
    while (first < last && space((*key)[first])) ++first;
    while (last > first && space((*key)[last - 1])) --last;
    std::string folded = key->substr(first, last - first);
    char* const begin = folded.data();
    char* const end = begin + folded.size();
    for (char* c = begin; c < end; ++c) {
        if (*c >= 'A' && *c <= 'Z') *c = char(*c - 'A' + 'a');
    }
    folded.resize(std::size_t(foldSeparators(begin, end) - begin));
    return folded;
}

namespace {

// A folded key with a deprecated key replaced by its current one.
std::string resolvedFoldedKey(std::string folded) {
    // Whole keys are compared: "weekly_opus" becomes "seven_day_opus", while "weekly_opus_extra"
    // passes through unchanged.
    for (const auto& [deprecated, current] : deprecatedWindowKeyAliases()) {
        if (folded == deprecated) return current;
    }
    return folded;
}

}  // namespace

std::string resolvedWindowKey(const OptionalText& key) { return resolvedFoldedKey(canonicalWindowKey(key)); }

bool isDeprecatedWindowKeyAlias(const OptionalText& key) {
    const std::string folded = canonicalWindowKey(key);
    const auto& aliases = deprecatedWindowKeyAliases();
    // A missing key folds to "", which matches no row, so the answer is false.
    return std::any_of(aliases.begin(), aliases.end(), [&](const auto& row) { return row.first == folded; });
}

OptionalText scopeDisplayName(const std::string& scopeKey) {
    // The rows without a name mean "all models". They have to match here, or the fallback below
    // would build a name such as "All models" from the fragment.
    static const std::vector<std::pair<std::string, OptionalText>> names = {
        {"", std::nullopt},
        {"all", std::nullopt},
        {"all_models", std::nullopt},
        {"sonnet", "Sonnet"},
        {"opus", "Opus"},
        {"haiku", "Haiku"},
        {"omelette", "Design"},
        {"design", "Design"},
        {"cowork", "Cowork"},
        {"oauth_apps", "OAuth apps"},
        {"fable", "Fable"},
        {"beta", "Beta"},
        {"gpt_reserve", "GPT reserve"},
        {"other", "Other"},
        {"gpt5", "GPT-5.5"},
        {"gpt5_thinking", "GPT-5.5 Thinking"},
    };
    for (const auto& [fragment, name] : names) {
        if (scopeKey == fragment) return name;
    }
    // An unlisted fragment still gets a readable name: "new_model" is split, its first word
    // capitalised and the words joined as "New model".
    QStringList pieces = splitSkippingEmpty(q(scopeKey), QStringLiteral("_"));
    // A fragment of underscores alone leaves no pieces, and pieces[0] would then be out of range.
    if (pieces.isEmpty()) return std::nullopt;
    pieces[0] = upperFirst(pieces[0]);
    return s(pieces.join(QLatin1Char(' ')));
}

OptionalText modelScopeName(const std::string& key) {
    static const std::vector<std::string> unscoped = {"five_hour", "seven_day", "primary",       "secondary",
                                                      "session",   "weekly",    "daily",         "monthly",
                                                      "seven_day_all", "five_hour_all", "weekly_scoped"};
    // These keys name a cadence or a slot, not a model. Without this test "primary" would reach
    // the last line and be shown as a scope called "Primary".
    if (std::find(unscoped.begin(), unscoped.end(), key) != unscoped.end()) return std::nullopt;
    static const std::vector<std::pair<std::string, std::string>> exact = {
        {"codex", "Codex"}, {"codex_other", "Codex Spark"}, {"gpt_reserve", "GPT reserve"},
        {"gpt5", "GPT-5.5"}, {"gpt5_thinking", "GPT-5.5 Thinking"},
    };
    for (const auto& [k, name] : exact) {
        if (key == k) return name;
    }
    // Has to come before the "codex" prefix test, which would also accept "codex_spark_weekly" and
    // drop the "Spark".
    if (key.find("codex_spark") != std::string::npos) return "Codex Spark";
    if (startsWith(key, "codex")) return "Codex";
    if (key.find("api_credit") != std::string::npos) return "API credits";
    for (const std::string& prefix : CanonicalWindowIdentity::cadenceKeyPrefixes()) {
        // The rest after the cadence prefix is the scope fragment: with the prefix "seven_day",
        // "seven_day_omelette" leaves "omelette" and gives "Design". The first matching prefix
        // decides, even when its fragment yields no name.
        if (key.size() > prefix.size() && key.starts_with(prefix) && key[prefix.size()] == '_') {
            return scopeDisplayName(key.substr(prefix.size() + 1));
        }
    }
    return scopeDisplayName(key);
}

OptionalText labelScopeName(const std::string& rawLabel) {
    const QString text = replaced(lower(q(rawLabel)), QStringLiteral("·"), QStringLiteral(" "));
    if (text.isEmpty()) return std::nullopt;
    // Tested ahead of the word table, whose "codex" row would otherwise answer for Spark labels.
    // The second condition accepts the two words in either order and apart.
    if (containsAny(text, {"codex spark", "codex-spark"}) ||
        (text.contains(QLatin1String("spark")) && text.contains(QLatin1String("codex")))) {
        return "Codex Spark";
    }
    if (containsAny(text, {"gpt reserve", "gpt-reserve", "gpt_reserve"})) return "GPT reserve";
    // Row order settles labels with several of these words: "Codex Sonnet" gives "Codex".
    static const std::vector<std::pair<const char*, const char*>> words = {
        {"codex", "Codex"}, {"sonnet", "Sonnet"}, {"opus", "Opus"},         {"haiku", "Haiku"},
        {"fable", "Fable"}, {"cowork", "Cowork"}, {"oauth", "OAuth apps"}, {"design", "Design"},
        {"omelette", "Design"},
    };
    for (const auto& [word, name] : words) {
        if (text.contains(QLatin1String(word))) return std::string(name);
    }
    return std::nullopt;
}

OptionalText scopeName(const std::string& rawLabel, const OptionalText& windowKey) {
    const std::string folded = canonicalWindowKey(windowKey);
    if (folded == "weekly_all") return std::nullopt;
    const std::string resolved = resolvedFoldedKey(folded);
    // This key says that a scope exists but not which one, so the label must supply it: "Weekly ·
    // Sonnet" gives "Sonnet" in the label's own case. A label of another shape, or one that says
    // just "scoped" or "all models", gives the translated placeholder instead of no scope.
    if (resolved == "weekly_scoped") {
        QStringList pieces = splitOnceSkippingEmpty(q(rawLabel), QStringLiteral("·"));
        for (QString& piece : pieces) piece = trim(piece);
        if (pieces.size() == 2 && lower(pieces[0]) == QLatin1String("weekly") && !pieces[1].isEmpty()) {
            const QString scope = lower(pieces[1]);
            if (scope != QLatin1String("scoped") && scope != QLatin1String("all models")) return s(pieces[1]);
        }
        return s(QCoreApplication::translate("WindowLabelTaxonomy", "Scope not provided"));
    }
    // A key that folds to something is final even when it names no scope: key "seven_day" with the
    // label "Sonnet" gives none. Label words count only without such a key.
    if (!resolved.empty()) return modelScopeName(resolved);
    return labelScopeName(rawLabel);
}

OptionalText keyCadenceToken(const std::string& key) {
    if (key.empty()) return std::nullopt;
    if (isCadenceOrPrefixed(key, "five_hour")) return "5h";
    // Most weekly names have been resolved to "seven_day" forms by now, but "weekly" and
    // "weekly_scoped" are no aliases and still need the second test.
    if (isCadenceOrPrefixed(key, "seven_day") || isCadenceOrPrefixed(key, "weekly")) return "weekly";
    if (isCadenceOrPrefixed(key, "daily")) return "daily";
    if (isCadenceOrPrefixed(key, "monthly")) return "monthly";
    return std::nullopt;
}

OptionalText labelCadenceToken(const std::string& rawLabel) {
    const QString text = replaced(lower(q(rawLabel)), QStringLiteral("·"), QStringLiteral(" "));
    if (text.isEmpty()) return std::nullopt;
    // The first match wins, so the order of these tests matters. "7 day limit" is weekly through
    // "7 d" and never reaches the bare "day" test further down.
    if (containsAny(text, {"weekly", "week", "7d", "7 d"})) return "weekly";
    if (containsAny(text, {"monthly", "month"})) return "monthly";
    if (containsAny(text, {"daily", "24h"})) return "daily";
    if (containsAny(text, {"5h", "5 h", "5-hour"})) return "5h";
    if (containsAny(text, {"3h", "3 h", "3-hour"})) return "3h";
    if (text.contains(QLatin1String("day"))) return "daily";
    // The word alone stands for five hours, but explicit hours are tested earlier, so "Session 3h"
    // gives "3h".
    if (text.contains(QLatin1String("session"))) return "5h";
    return std::nullopt;
}

OptionalText lengthCadenceToken(OptionalSeconds seconds) {
    if (!seconds) return std::nullopt;
    // Listed lengths must match to the second; 18001 gives no token.
    switch (*seconds) {
        case 10800: return "3h";
        case 18000: return "5h";
        case 86400: return "daily";
        case 604800: return "weekly";
        default: break;
    }
    // A range, because calendar months differ: 2592000 is 30 days and 2678400 is 31 days, both
    // included. A 28-day window of 2419200 seconds gets no token.
    if (*seconds >= 2592000 && *seconds <= 2678400) return "monthly";
    return std::nullopt;
}

OptionalText cadenceToken(const std::string& rawLabel, const OptionalText& windowKey,
                          OptionalSeconds limitWindowSeconds) {
    // An unlisted length does not end the search. With key "weekly_sonnet", 18000 seconds gives
    // "5h", whereas 7200 seconds falls through to the key and gives "weekly".
    if (auto token = lengthCadenceToken(limitWindowSeconds)) return token;
    if (auto token = keyCadenceToken(resolvedWindowKey(windowKey))) return token;
    return labelCadenceToken(rawLabel);
}

OptionalText canonicalModelKey(const std::string& key) {
    // stableKind hands these values out as storage keys, so changing one would stop it matching
    // what was stored under it before.
    static const std::vector<std::pair<std::string, std::string>> models = {
        {"codex_other", "model-codex-spark"},     {"gpt5_thinking", "model-gpt5-thinking"},
        {"gpt5", "model-gpt5"},                   {"seven_day_sonnet", "model-sonnet"},
        {"seven_day_opus", "model-opus"},         {"seven_day_omelette", "model-design"},
        {"seven_day_cowork", "model-cowork"},     {"seven_day_oauth_apps", "model-oauth-apps"},
    };
    for (const auto& [k, model] : models) {
        if (key == k) return model;
    }
    return std::nullopt;
}

bool hasModelScopePrefix(const std::string& key) {
    const auto& prefixes = CanonicalWindowIdentity::cadenceKeyPrefixes();
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
        // The added "_" makes a bare cadence key fail: with the prefix "seven_day", "seven_day" is
        // false and "seven_day_opus" is true.
        return key.starts_with(prefix + "_");
    });
}

}  // namespace corvane::WindowLabelTaxonomy
