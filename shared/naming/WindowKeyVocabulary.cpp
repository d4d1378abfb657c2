#include "shared/naming/WindowKeyVocabulary.h"

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/NamingText.h"

#include <QCoreApplication>

#include <algorithm>
#include <initializer_list>

namespace corvane::WindowLabelTaxonomy {

using namespace naming_text;

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const char* part) { return text.contains(QLatin1String(part)); });
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

bool isCadenceOrPrefixed(const std::string& key, std::string_view base) {
    return key == base || (key.size() > base.size() && key.starts_with(base) && key[base.size()] == '_');
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& deprecatedWindowKeyAliases() {
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"weekly_sonnet", "seven_day_sonnet"}, {"weekly_opus", "seven_day_opus"},
        {"weekly_design", "seven_day_omelette"}, {"weekly_cowork", "seven_day_cowork"},
        {"weekly_oauth_apps", "seven_day_oauth_apps"}, {"weekly_all", "seven_day"},
    };
    return aliases;
}

namespace {

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// canonicalWindowKey of an ASCII key, in one pass over its bytes.
std::string canonicalAsciiKey(const std::string& key) {
    const char* begin = key.data();
    const char* end = begin + key.size();
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && space(*begin)) ++begin;
    while (end > begin && space(end[-1])) --end;
    std::string out(std::size_t(end - begin), '\0');
    char* written = out.data();
    char* const first = written;
    bool separator = false;
    for (const char* at = begin; at < end; ++at) {
        const char c = *at;
        if (c == '_' || c == '-' || c == '.' || c == ' ') {
            separator = true;
            continue;
        }
        if (separator && written > first) *written++ = '_';
        separator = false;
        *written++ = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    out.resize(std::size_t(written - first));
    return out;
}

}  // namespace

std::string canonicalWindowKey(const OptionalText& key) {
    if (!key) return {};
    // Most keys are ASCII: the same folding without the round trip through UTF-16.
    if (isAscii(*key)) return canonicalAsciiKey(*key);
    QString folded = lower(trim(q(*key)));
    folded.replace(QLatin1Char('-'), QLatin1Char('_'));
    folded.replace(QLatin1Char('.'), QLatin1Char('_'));
    folded.replace(QLatin1Char(' '), QLatin1Char('_'));
    QString collapsed;
    collapsed.reserve(folded.size());
    for (const QChar c : folded) {
        if (c == QLatin1Char('_') && collapsed.endsWith(QLatin1Char('_'))) continue;
        collapsed += c;
    }
    while (collapsed.startsWith(QLatin1Char('_'))) collapsed.remove(0, 1);
    while (collapsed.endsWith(QLatin1Char('_'))) collapsed.chop(1);
    return s(collapsed);
}

namespace {

// A folded key with a deprecated key replaced by its current one.
std::string resolvedFoldedKey(std::string folded) {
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
    return std::any_of(aliases.begin(), aliases.end(), [&](const auto& row) { return row.first == folded; });
}

OptionalText scopeDisplayName(const std::string& scopeKey) {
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
    QStringList pieces = splitSkippingEmpty(q(scopeKey), QStringLiteral("_"));
    if (pieces.isEmpty()) return std::nullopt;
    pieces[0] = upperFirst(pieces[0]);
    return s(pieces.join(QLatin1Char(' ')));
}

OptionalText modelScopeName(const std::string& key) {
    static const std::vector<std::string> unscoped = {"five_hour", "seven_day", "primary",       "secondary",
                                                      "session",   "weekly",    "daily",         "monthly",
                                                      "seven_day_all", "five_hour_all", "weekly_scoped"};
    if (std::find(unscoped.begin(), unscoped.end(), key) != unscoped.end()) return std::nullopt;
    static const std::vector<std::pair<std::string, std::string>> exact = {
        {"codex", "Codex"}, {"codex_other", "Codex Spark"}, {"gpt_reserve", "GPT reserve"},
        {"gpt5", "GPT-5.5"}, {"gpt5_thinking", "GPT-5.5 Thinking"},
    };
    for (const auto& [k, name] : exact) {
        if (key == k) return name;
    }
    if (key.find("codex_spark") != std::string::npos) return "Codex Spark";
    if (startsWith(key, "codex")) return "Codex";
    if (key.find("api_credit") != std::string::npos) return "API credits";
    for (const std::string& prefix : CanonicalWindowIdentity::cadenceKeyPrefixes()) {
        if (key.size() > prefix.size() && key.starts_with(prefix) && key[prefix.size()] == '_') {
            return scopeDisplayName(key.substr(prefix.size() + 1));
        }
    }
    return scopeDisplayName(key);
}

OptionalText labelScopeName(const std::string& rawLabel) {
    const QString text = replaced(lower(q(rawLabel)), QStringLiteral("·"), QStringLiteral(" "));
    if (text.isEmpty()) return std::nullopt;
    if (containsAny(text, {"codex spark", "codex-spark"}) ||
        (text.contains(QLatin1String("spark")) && text.contains(QLatin1String("codex")))) {
        return "Codex Spark";
    }
    if (containsAny(text, {"gpt reserve", "gpt-reserve", "gpt_reserve"})) return "GPT reserve";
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
    if (resolved == "weekly_scoped") {
        QStringList pieces = splitOnceSkippingEmpty(q(rawLabel), QStringLiteral("·"));
        for (QString& piece : pieces) piece = trim(piece);
        if (pieces.size() == 2 && lower(pieces[0]) == QLatin1String("weekly") && !pieces[1].isEmpty()) {
            const QString scope = lower(pieces[1]);
            if (scope != QLatin1String("scoped") && scope != QLatin1String("all models")) return s(pieces[1]);
        }
        return s(QCoreApplication::translate("WindowLabelTaxonomy", "Scope not provided"));
    }
    if (!resolved.empty()) return modelScopeName(resolved);
    return labelScopeName(rawLabel);
}

OptionalText keyCadenceToken(const std::string& key) {
    if (key.empty()) return std::nullopt;
    if (isCadenceOrPrefixed(key, "five_hour")) return "5h";
    if (isCadenceOrPrefixed(key, "seven_day") || isCadenceOrPrefixed(key, "weekly")) return "weekly";
    if (isCadenceOrPrefixed(key, "daily")) return "daily";
    if (isCadenceOrPrefixed(key, "monthly")) return "monthly";
    return std::nullopt;
}

OptionalText labelCadenceToken(const std::string& rawLabel) {
    const QString text = replaced(lower(q(rawLabel)), QStringLiteral("·"), QStringLiteral(" "));
    if (text.isEmpty()) return std::nullopt;
    if (containsAny(text, {"weekly", "week", "7d", "7 d"})) return "weekly";
    if (containsAny(text, {"monthly", "month"})) return "monthly";
    if (containsAny(text, {"daily", "24h"})) return "daily";
    if (containsAny(text, {"5h", "5 h", "5-hour"})) return "5h";
    if (containsAny(text, {"3h", "3 h", "3-hour"})) return "3h";
    if (text.contains(QLatin1String("day"))) return "daily";
    if (text.contains(QLatin1String("session"))) return "5h";
    return std::nullopt;
}

OptionalText lengthCadenceToken(OptionalSeconds seconds) {
    if (!seconds) return std::nullopt;
    switch (*seconds) {
        case 10800: return "3h";
        case 18000: return "5h";
        case 86400: return "daily";
        case 604800: return "weekly";
        default: break;
    }
    if (*seconds >= 2592000 && *seconds <= 2678400) return "monthly";
    return std::nullopt;
}

OptionalText cadenceToken(const std::string& rawLabel, const OptionalText& windowKey,
                          OptionalSeconds limitWindowSeconds) {
    if (auto token = lengthCadenceToken(limitWindowSeconds)) return token;
    if (auto token = keyCadenceToken(resolvedWindowKey(windowKey))) return token;
    return labelCadenceToken(rawLabel);
}

OptionalText canonicalModelKey(const std::string& key) {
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
        return key.starts_with(prefix + "_");
    });
}

}  // namespace corvane::WindowLabelTaxonomy
