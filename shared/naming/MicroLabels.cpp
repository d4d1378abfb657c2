/*
 * Builds short window tags and the display form of stored labels. A tag is a provider code joined
 * by a middle dot to one token, taken from the scope if there is one and otherwise from the
 * cadence. One microLabel overload works from a window's facts; the other first passes a stored
 * label through presentationLabel and then reads its words. Both compose through
 * composedMicroLabel, which applies the length cap.
 */
#include "shared/naming/MicroLabels.h"

#include "shared/naming/NamingText.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <algorithm>
#include <cmath>

namespace corvane::WindowLabelTaxonomy {

using namespace naming_text;

namespace {

// A single UTF-16 unit, which lets labelWords and isSeparator compare it as one QChar through
// front().
const QString middleDot = QStringLiteral("·");

// The first two letters or numbers, upper-cased; empty when there are none.
QString firstTwoLettersOrNumbers(const QString& text) {
    // QStringList::value gives an empty string past the end, so a text with one letter yields a
    // one-character code instead of an invalid access.
    const QStringList characters = firstLetterOrNumberCharacters(text, 2);
    return (characters.value(0) + characters.value(1)).toUpper();
}

OptionalText scopeMicroCode(const OptionalText& scope) {
    if (!scope || scope->empty()) return std::nullopt;
    // Names are compared whole and case-sensitively, so "Codex Spark" cannot be taken for "Codex"
    // and the order of entries does not matter. A scope outside the table falls back to its
    // initials: "Turbo" gives "TU".
    static const std::vector<std::pair<std::string, std::string>> codes = {
        {"Codex", "CX"},   {"Codex Spark", "SP"}, {"GPT reserve", "RS"}, {"GPT-5.5", "G5"},
        {"GPT-5.5 Thinking", "GT"}, {"Sonnet", "SN"}, {"Opus", "OP"},   {"Haiku", "HK"},
        {"Design", "DS"},  {"Cowork", "CW"},      {"OAuth apps", "OA"},  {"Fable", "FB"},
        {"Beta", "BT"},    {"API credits", "AC"},
    };
    for (const auto& [name, code] : codes) {
        if (*scope == name) return code;
    }
    const QString code = firstTwoLettersOrNumbers(q(*scope));
    if (code.isEmpty()) return std::nullopt;
    return s(code);
}

OptionalText microTokenForCadenceToken(const OptionalText& cadence) {
    if (!cadence) return std::nullopt;
    if (*cadence == "5h") return "5h";
    if (*cadence == "3h") return "3h";
    if (*cadence == "weekly") return "wk";
    if (*cadence == "daily") return "1d";
    if (*cadence == "monthly") return "mo";
    return std::nullopt;
}

std::string microTokenForLabelRemainder(const std::string& remainder) {
    // A scope found in the remainder wins over any cadence word beside it.
    if (OptionalText code = scopeMicroCode(labelScopeName(remainder))) return *code;
    const QString text = replaced(lower(q(remainder)), middleDot, QStringLiteral(" "));
    const auto has = [&](const char* part) { return text.contains(QLatin1String(part)); };
    // The first hit decides, so a text with both "5h" and "weekly" gives "5h".
    if (has("5h") || has("session")) return "5h";
    if (has("3h")) return "3h";
    if (has("weekly") || has("week") || has("7d") || text == QLatin1String("wk")) return "wk";
    // "day" has to be the whole text, because as a mere part it would also match "7-day".
    if (has("daily") || has("24h") || text == QLatin1String("day")) return "1d";
    if (has("monthly") || has("month")) return "mo";
    // With no known word, the first three characters apart from spaces stand in for a token, in
    // their original case.
    return s(firstGraphemes(replaced(q(remainder), QStringLiteral(" "), QString()), 3));
}

std::string composedMicroLabel(const std::string& providerText, const std::string& token) {
    const std::string code = providerCode(providerText);
    if (token.empty()) return code;
    // A two-character code and the dot leave room for three characters of the token: "CL" with
    // "weekly" would be cut to "CL·wee". An empty token has already returned above, so no dot is
    // left dangling.
    return s(firstGraphemes(q(code) + middleDot + q(token), 6));
}

// Splits at white space, "·" and ".", dropping empty words.
QStringList labelWords(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace() || c == middleDot.front() || c == QLatin1Char('.')) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator behind it to trigger the append in the loop.
    if (!word.isEmpty()) words << word;
    return words;
}

// Moves stored tags with the code "GP" to "CX": "GP·5h" and "gp 5H" both become "CX·5h", while
// "GP" and "GP·CX" become plain "CX". Three or more words, or an unlisted second word, give none,
// and the label is then treated like any other.
OptionalText legacyMicroLabelRewrite(const QString& label) {
    static const QStringList legacyTokens = {"sp", "g5", "gt", "rs", "5h", "3h", "wk", "1d", "mo"};
    const QStringList words = labelWords(label);
    if (words.isEmpty() || words.size() > 2 || lower(words[0]) != QLatin1String("gp")) return std::nullopt;
    if (words.size() == 1) return "CX";
    const QString second = lower(words[1]);
    if (second == QLatin1String("cx")) return "CX";
    if (legacyTokens.contains(second)) return s(QStringLiteral("CX") + middleDot + second);
    return std::nullopt;
}

bool isCodexWindowRemainder(const QString& text) {
    static const QStringList words = {"5h", "3h", "weekly", "wk", "daily", "1d", "monthly", "mo", "session"};
    const QString t = lower(trim(text));
    if (words.contains(t) || t == QLatin1String("codex")) return true;
    // A space, middle dot or hyphen must follow "codex", so a longer word such as "codexes" does
    // not count.
    return t.startsWith(QLatin1String("codex ")) || t.startsWith(QStringLiteral("codex") + middleDot) ||
           t.startsWith(QLatin1String("codex-"));
}

bool isSeparator(QChar c) { return c == middleDot.front() || c == QLatin1Char('.') || c == QLatin1Char('-') || c.isSpace(); }

QString withoutLeadingSeparators(QString text) {
    qsizetype start = 0;
    while (start < text.size() && isSeparator(text[start])) ++start;
    return text.mid(start);
}

}  // namespace

// Matches by prefix, so a bare name and a full label give the same code: "ChatGPT Plus" gives
// "CX". Unlisted names use their initials, "xAI" giving "XA", and a text without letters or
// numbers, such as "--", gives "CV".
std::string providerCode(const std::string& providerNameOrLabel) {
    const QString trimmed = trim(q(providerNameOrLabel));
    if (trimmed.isEmpty()) return "CV";
    static const std::vector<std::pair<const char*, const char*>> prefixes = {
        {"codex", "CX"},      {"cowork", "CW"},  {"claude", "CL"},   {"chatgpt", "CX"},     {"openrouter", "OR"},
        {"openai", "OA"},     {"gemini", "GM"},  {"anthropic", "AN"}, {"perplexity", "PX"}, {"mistral", "MS"},
        {"fable", "FB"},      {"sonnet", "SN"},  {"opus", "OP"},     {"spark", "SP"},       {"design", "DS"},
        {"grok", "GK"},       {"corvane", "CV"},
    };
    const QString lowered = lower(trimmed);
    for (const auto& [prefix, code] : prefixes) {
        if (lowered.startsWith(QLatin1String(prefix))) return code;
    }
    const QString code = firstTwoLettersOrNumbers(trimmed);
    return code.isEmpty() ? "CV" : s(code);
}

std::string microLabel(const std::string& providerName, const std::string& providerSlug, const std::string& rawLabel,
                       const OptionalText& windowKey, OptionalSeconds limitWindowSeconds) {
    const std::string provider = providerLabel(providerName, providerSlug, windowKey, rawLabel);
    const OptionalText scope = scopeName(rawLabel, windowKey);
    // The ChatGPT subscription's own "Codex" window is told by its cadence.
    if (!(providerSlug == "chatgpt-subscription" && scope == "Codex")) {
        if (OptionalText code = scopeMicroCode(scope)) return composedMicroLabel(provider, *code);
    }
    // Reached without a usable scope code. If no cadence is known either, the empty token leaves
    // just the provider code.
    const OptionalText token = microTokenForCadenceToken(cadenceToken(rawLabel, windowKey, limitWindowSeconds));
    return composedMicroLabel(provider, token.value_or(""));
}

std::string microLabel(const std::string& fullLabel, OptionalSeconds limitWindowSeconds) {
    // Turning the spaced middle dot into a space makes "Codex · weekly" split into two words
    // instead of three.
    const QString shown = replaced(q(presentationLabel(fullLabel)), QStringLiteral(" · "), QStringLiteral(" "));
    const QStringList words = splitSkippingEmpty(shown, QStringLiteral(" "));
    if (words.isEmpty()) return "CV";
    // The first word stands for the provider and the rest supplies the token; the window length is
    // consulted only when nothing follows the first word.
    const std::string remainder = s(words.mid(1).join(QLatin1Char(' ')));
    const std::string token = !remainder.empty() ? microTokenForLabelRemainder(remainder)
                                                 : microWindowToken(limitWindowSeconds).value_or("");
    return composedMicroLabel(s(words[0]), token);
}

OptionalText microWindowToken(OptionalSeconds limitWindowSeconds) {
    return microTokenForCadenceToken(lengthCadenceToken(limitWindowSeconds));
}

OptionalText microWindowTokenForWindowLength(std::optional<double> windowLength) {
    // NaN fails every comparison, so neither "<= 0" nor the upper bound below would stop it from
    // reaching the integer cast; isfinite does. Rounding then lets a measured 17999.6 be looked up
    // as 18000.
    if (!windowLength || !std::isfinite(*windowLength) || *windowLength <= 0) return std::nullopt;
    const double seconds = std::round(*windowLength);
    // Longer than any listed length; also keeps the conversion in range.
    if (seconds > 1e12) return std::nullopt;
    return microWindowToken(static_cast<std::int64_t>(seconds));
}

std::string presentationLabel(const std::string& label) {
    const QString trimmed = trim(q(label));
    if (trimmed.isEmpty()) return {};
    if (OptionalText legacy = legacyMicroLabelRewrite(trimmed)) return *legacy;
    if (!lower(trimmed).startsWith(QLatin1String("chatgpt"))) return s(trimmed);

    // Only ASCII letters lower-case to "chatgpt", so these are 7 code units.
    QString rest = trimmed.mid(7);
    // Another character straight after "chatgpt" means a longer word, so the label is kept as it
    // is.
    if (!rest.isEmpty() && !isSeparator(rest.front())) return s(trimmed);
    rest = trim(withoutLeadingSeparators(rest));
    // "ChatGPT Plus" stays, because "Plus" is no Codex window, while "ChatGPT weekly" goes on to
    // become "Codex weekly".
    if (!rest.isEmpty() && !isCodexWindowRemainder(rest)) return s(trimmed);
    // Removes the word "codex", 5 code units, before it is put in front again: "ChatGPT Codex ·
    // 5h" gives "Codex 5h" rather than naming Codex twice. A bare "ChatGPT" ends as "Codex".
    if (lower(rest).startsWith(QLatin1String("codex"))) rest = trim(withoutLeadingSeparators(rest.mid(5)));
    return rest.isEmpty() ? "Codex" : "Codex " + s(rest);
}

}  // namespace corvane::WindowLabelTaxonomy
