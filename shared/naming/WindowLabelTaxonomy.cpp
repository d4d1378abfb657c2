/*
 * Builds the texts that name a usage window, and the storage key for its kind, from the scope and
 * cadence found by the key vocabulary. windowLabel is the base: it drops a key that only repeats
 * the label, then joins scope and cadence, and fullLabel puts the provider's name in front. The
 * descriptive texts and subtitles choose between fixed phrases by case, so the order of their
 * tests decides the wording. disambiguatedWindowLabels works on a whole list, because whether a
 * label is clear depends on its neighbours. No state is kept between calls.
 */
#include "shared/naming/WindowLabelTaxonomy.h"

#include "shared/naming/NamingText.h"

#include <algorithm>
#include <map>

namespace corvane::WindowLabelTaxonomy {

using namespace naming_text;

namespace {

// The bounds must stay equal to those in lengthCadenceToken, or a window could read "monthly" and
// yet have no monthly kind.
bool isMonthlyLength(std::int64_t seconds) { return seconds >= 2592000 && seconds <= 2678400; }

// Step 1 of the window label: a raw label that merely spells its own key
// does not count as a key.
OptionalText keyInUse(const std::string& rawLabel, const OptionalText& windowKey) {
    if (!windowKey) return windowKey;
    // A label that is exactly a well-formed key is no readable text, so the key stays in use:
    // "five_hour" for both still gives "5h".
    if (rawLabel == *windowKey && CanonicalWindowIdentity::windowKey(rawLabel)) return windowKey;
    // The key is folded first: the label, often the longer text, only when the key folds to something.
    const std::string foldedKey = canonicalWindowKey(windowKey);
    // Label "Five Hour" with key "five_hour" folds to the same text, so the key is ignored.
    // Without a listed length, windowLabel then shows "Five Hour" as written.
    if (!foldedKey.empty() && canonicalWindowKey(rawLabel) == foldedKey) return std::nullopt;
    return windowKey;
}

}  // namespace

std::string joinedLabel(const std::string& provider, std::string window) {
    // The scope already carries the provider's name here. "Codex weekly" loses its first six
    // characters and is joined again as "Codex weekly"; "Codex Spark" likewise keeps a single
    // "Codex".
    if (provider == "Codex") {
        if (window == "Codex") return provider;
        if (window.starts_with("Codex ")) window.erase(0, 6);
    }
    if (window.empty() || equalIgnoringCase(q(window), q(provider))) return provider;
    return provider + " " + window;
}

std::string providerLabel(const std::string& providerName, const std::string& providerSlug, const OptionalText&,
                          const std::string&) {
    // The display name wins, then the slug's table entry, then a fixed name, so the result is not
    // empty. The window key and raw label have no influence.
    const QString cleaned = providerNameWithoutPlanSuffix(providerName);
    if (!cleaned.isEmpty()) return s(cleaned);
    static const std::map<std::string, std::string> bySlug = {
        {"claude-subscription", "Claude"}, {"chatgpt-subscription", "OpenAI"}, {"openai", "OpenAI"},
        {"openai-api", "OpenAI API"},      {"anthropic", "Anthropic"},         {"anthropic-api", "Anthropic Admin API"},
        {"gemini", "Gemini"},              {"gemini-api", "Gemini API"},       {"gemini-subscription", "Gemini"},
    };
    // Slugs must match exactly; no provider alias is resolved here.
    const auto found = bySlug.find(providerSlug);
    return found != bySlug.end() ? found->second : "Corvane";
}

OptionalText windowScope(const std::string& rawLabel, const OptionalText& windowKey) {
    // Filters the key as windowLabel does, so both report the same scope.
    return scopeName(rawLabel, keyInUse(rawLabel, windowKey));
}

std::string windowLabel(const std::string& rawLabel, const OptionalText& windowKey,
                        OptionalSeconds limitWindowSeconds) {
    // Scope and cadence must both work from the filtered key; otherwise a key ignored for one
    // could still shape the other.
    const OptionalText key = keyInUse(rawLabel, windowKey);
    const OptionalText scope = scopeName(rawLabel, key);
    const OptionalText cadence = cadenceToken(rawLabel, key, limitWindowSeconds);
    if (scope && cadence) return *scope + " " + *cadence;
    if (scope) return *scope;
    if (cadence) return *cadence;
    // Reached when neither fact was found. "Tokens · All models" is shortened to "Tokens", and an
    // empty raw label gives an empty result.
    return s(trim(replaced(q(rawLabel), QStringLiteral(" · All models"), QString())));
}

std::string fullLabel(const std::string& providerName, const std::string& providerSlug, const std::string& rawLabel,
                      const OptionalText& windowKey, OptionalSeconds limitWindowSeconds) {
    return joinedLabel(providerLabel(providerName, providerSlug, windowKey, rawLabel),
                       windowLabel(rawLabel, windowKey, limitWindowSeconds));
}

std::string shortLabel(const std::string& providerName, const std::string& providerSlug, const std::string& rawLabel,
                       const OptionalText& windowKey, OptionalSeconds limitWindowSeconds) {
    return fullLabel(providerName, providerSlug, rawLabel, windowKey, limitWindowSeconds);
}

OptionalText cadenceTitle(const std::string& rawLabel, const OptionalText& windowKey,
                          OptionalSeconds limitWindowSeconds) {
    static const std::map<std::string, std::string> titles = {
        {"5h", "5-hour"}, {"3h", "3-hour"}, {"weekly", "Weekly"}, {"daily", "Daily"}, {"monthly", "Monthly"},
    };
    const OptionalText token = cadenceToken(rawLabel, windowKey, limitWindowSeconds);
    if (!token) return std::nullopt;
    const auto found = titles.find(*token);
    // The table covers the tokens cadenceToken returns now. A new token without a row here would
    // give no title.
    if (found == titles.end()) return std::nullopt;
    return found->second;
}

std::string descriptiveWindowLabel(const std::string& rawLabel, const OptionalText& windowKey,
                                   OptionalSeconds limitWindowSeconds) {
    // The key is used as given, without the filter of windowLabel, so a key that repeats the label
    // still counts here.
    const std::string resolved = resolvedWindowKey(windowKey);
    const QString text = replaced(lower(q(rawLabel)), QStringLiteral("·"), QStringLiteral(" "));
    const OptionalText title = cadenceTitle(rawLabel, windowKey, limitWindowSeconds);

    // Has to precede the scope case, because modelScopeName answers "API credits" for such keys
    // and the text would become "Usage API credits limit". The label's words are consulted only
    // when there is no usable key.
    if (resolved.find("api_credit") != std::string::npos ||
        (resolved.empty() && (text.contains(QLatin1String("api credit")) || text.contains(QLatin1String("credits"))))) {
        // Without a cadence the text starts as "API API credit limit", and the replacement removes
        // the doubled word. With a weekly cadence it is "Weekly API credit limit".
        return s(replaced(q(title.value_or("API") + " API credit limit"), QStringLiteral("API API"),
                          QStringLiteral("API")));
    }

    if (const OptionalText scope = scopeName(rawLabel, windowKey)) {
        // A GPT-5.5 scope without a cadence stands alone as "GPT-5.5 limit", while others get a
        // leading word, as in "Usage Sonnet limit".
        if (scope->starts_with("GPT-5.5") && !title) return *scope + " limit";
        return title.value_or("Usage") + " " + *scope + " limit";
    }

    // "secondary" carries no cadence of its own, so "Weekly" is assumed unless the length or label
    // says otherwise: 18000 seconds gives "5-hour all-model limit".
    if (resolved == "seven_day" || resolved == "secondary" ||
        (resolved.empty() && text.contains(QLatin1String("all models")))) {
        return title.value_or("Weekly") + " all-model limit";
    }
    if (title) {
        if (*title == "5-hour") return "5-hour session limit";
        if (*title == "3-hour") return "3-hour session limit";
        return *title + " usage limit";
    }
    QString label = trim(replaced(q(rawLabel), QStringLiteral(" · "), QStringLiteral(" ")));
    if (label.isEmpty()) label = QStringLiteral("Usage");
    // Keeps a label such as "Rate limit" from becoming "Rate limit limit". The test ignores case,
    // but the label is returned in its own case.
    if (replaced(lower(label), QStringLiteral("·"), QStringLiteral(" ")).contains(QLatin1String("limit"))) {
        return s(label);
    }
    return s(label) + " limit";
}

std::string descriptiveFullLabel(const std::string& providerName, const std::string& providerSlug,
                                 const std::string& rawLabel, const OptionalText& windowKey,
                                 OptionalSeconds limitWindowSeconds) {
    return providerLabel(providerName, providerSlug, windowKey, rawLabel) + " · " +
           descriptiveWindowLabel(rawLabel, windowKey, limitWindowSeconds);
}

std::string humanSubtitle(const std::string& rawLabel, const OptionalText& windowKey,
                          OptionalSeconds limitWindowSeconds) {
    if (limitWindowSeconds) {
        // Scoped windows are worded as model limits: 604800 seconds gives "Weekly model limit"
        // with a scope and "7-day usage window" without.
        const bool scoped = scopeName(rawLabel, windowKey).has_value();
        const std::int64_t seconds = *limitWindowSeconds;
        if (seconds == 10800) return scoped ? "3-hour model limit" : "3-hour usage window";
        if (seconds == 18000) return scoped ? "5-hour model limit" : "5-hour usage window";
        if (seconds == 86400) return scoped ? "Daily model limit" : "Daily usage window";
        if (seconds == 604800) return scoped ? "Weekly model limit" : "7-day usage window";
        if (isMonthlyLength(seconds)) return scoped ? "Monthly model limit" : "Monthly usage window";
    }
    // Serves a missing length as well as one matching no case above.
    return s(upperFirst(q(windowLabel(rawLabel, windowKey, limitWindowSeconds)))) + " usage window";
}

std::vector<std::string> disambiguatedWindowLabels(const std::vector<WindowFacts>& windows) {
    struct Entry {
        std::string label;
        std::string labelKey;
        int rank = 0;
    };
    std::vector<Entry> entries;
    entries.reserve(windows.size());
    for (const WindowFacts& window : windows) {
        Entry entry;
        entry.label = windowLabel(window.rawLabel, window.windowKey, window.limitWindowSeconds);
        // Labels differing only in case or outer blanks count as alike.
        entry.labelKey = s(lower(trim(q(entry.label))));
        const std::string folded = canonicalWindowKey(window.windowKey);
        // Ranks run from 2 for a current key through 1 for no usable key to 0 for a deprecated
        // one.
        if (!window.windowKey || folded.empty()) {
            entry.rank = 1;
        } else {
            entry.rank = isDeprecatedWindowKeyAlias(window.windowKey) ? 0 : 2;
        }
        entries.push_back(std::move(entry));
    }

    struct Group {
        int count = 0;
        // Lies below every rank, so the first entry of a group sets both best values.
        int bestRank = -1;
        int bestCount = 0;
    };
    std::map<std::string, Group> groups;
    for (const Entry& entry : entries) {
        Group& group = groups[entry.labelKey];
        ++group.count;
        // A better rank restarts the count, so bestCount covers the entries at the final best rank
        // and not the whole group.
        if (entry.rank > group.bestRank) {
            group.bestRank = entry.rank;
            group.bestCount = 1;
        } else if (entry.rank == group.bestRank) {
            ++group.bestCount;
        }
    }

    std::vector<std::string> labels;
    labels.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Group& group = groups[entries[i].labelKey];
        // With keys "weekly_sonnet" and "seven_day_sonnet" both reading "Sonnet weekly", the
        // second ranks 2 and keeps the label while the first shows its raw text. Two current keys
        // tie, so both show raw labels.
        const bool soleBest = entries[i].rank == group.bestRank && group.bestCount == 1;
        if (group.count >= 2 && !soleBest) {
            labels.push_back(s(q(windows[i].rawLabel)));
        } else {
            // Moving is possible because each entry's label is read once; labelKey is left intact
            // for the group lookup.
            labels.push_back(std::move(entries[i].label));
        }
    }
    return labels;
}

OptionalText stableKind(const std::string&, const OptionalText& windowKey, OptionalSeconds limitWindowSeconds) {
    const std::string resolved = resolvedWindowKey(windowKey);
    // A known model decides alone and the length is ignored: "weekly_sonnet" gives "model-sonnet"
    // for any length.
    if (OptionalText model = canonicalModelKey(resolved)) return model;
    // A scoped key without a model key, such as "seven_day_haiku", gets no kind. Going on to the
    // length would file it as "weekly", together with the all-model window.
    if (hasModelScopePrefix(resolved) && modelScopeName(resolved)) return std::nullopt;
    if (!limitWindowSeconds) return std::nullopt;
    std::string kind;
    switch (*limitWindowSeconds) {
        case 10800: kind = "session-3h"; break;
        case 18000: kind = "session-5h"; break;
        case 86400: kind = "daily"; break;
        case 604800: kind = "weekly"; break;
        default:
            if (!isMonthlyLength(*limitWindowSeconds)) return std::nullopt;
            kind = "monthly";
    }
    // The prefix keeps these windows apart from others of equal length: key "codex" with 604800
    // seconds gives "codex-weekly".
    if (resolved == "codex" || resolved.starts_with("codex_primary")) return "codex-" + kind;
    return kind;
}

}  // namespace corvane::WindowLabelTaxonomy
