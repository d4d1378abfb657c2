/*
 * Reduces a free window label to a normalized text, then to words, and finds the first row of a
 * kind table that fits; the row's base kind plus the words it does not cover become the window's
 * kind. Slug and kind joined by "|" form the stable key, preferring the taxonomy's kind where it
 * has one. In the other direction, a key is split again and its slug and kind are turned back into
 * readable names through fixed tables. Short labels for a list are built one after another against
 * a set of those already given out, so their result depends on the order of the list. The tables
 * are constant and searched from the top, which makes the order of their rows part of the rules.
 */
#include "shared/naming/WidgetWindowLabelFormatter.h"

#include "shared/naming/NamingText.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace corvane {

using namespace naming_text;

namespace WidgetWindowLabelFormatter {

namespace {

using Words = std::vector<std::string>;

bool containsText(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string joined(const Words& words, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += separator;
        out += words[i];
    }
    return out;
}

// One rule for turning a label into a kind. The test sees the whole normalized label, so it can
// look for phrases such as "all model"; the stop words are compared with single tokens and must be
// written as tokens are, "5h" and not "5 h".
struct KindRow {
    bool (*test)(const std::string& n);
    const char* baseKind;
    Words stopWords;
};

// Both spellings are tested because normalizedLabel keeps the blank in "5 h"; only the tokens have
// it removed.
bool hasFiveHours(const std::string& n) { return containsText(n, "5h") || containsText(n, "5 h"); }
bool hasThreeHours(const std::string& n) { return containsText(n, "3h") || containsText(n, "3 h"); }

// The first row whose test passes decides, so narrow rows stand before wide ones: "weekly sonnet
// only" also passes the weekly test and would become "weekly-sonnet-only" if that row came first.
// The kinds end up in stable keys, so a changed base kind, stop word or row order gives the same
// label another key.
const std::vector<KindRow>& kindTable() {
    static const Words codexWeekly = {"codex", "current", "session", "weekly", "week", "window", "limit", "usage"};
    static const std::vector<KindRow> rows = {
        {[](const std::string& n) { return containsText(n, "codex") && hasFiveHours(n); },
         "codex-session-5h",
         {"codex", "current", "session", "5h", "window", "limit", "usage"}},
        {[](const std::string& n) { return containsText(n, "codex") && hasThreeHours(n); },
         "codex-session-3h",
         {"codex", "current", "session", "3h", "window", "limit", "usage"}},
        {[](const std::string& n) { return containsText(n, "codex") && isWeeklyLabel(n); }, "codex-weekly",
         codexWeekly},
        {[](const std::string& n) { return containsText(n, "codex"); }, "codex", codexWeekly},
        {[](const std::string& n) { return containsText(n, "sonnet"); },
         "weekly-sonnet",
         {"claude", "weekly", "week", "sonnet", "only", "model", "models", "window", "limit", "usage"}},
        {[](const std::string& n) { return containsText(n, "opus"); },
         "weekly-opus",
         {"claude", "weekly", "week", "opus", "only", "model", "models", "window", "limit", "usage"}},
        {[](const std::string& n) { return containsText(n, "design"); },
         "weekly-design",
         {"claude", "weekly", "week", "design", "only", "model", "models", "window", "limit", "usage"}},
        {[](const std::string& n) { return containsText(n, "all model"); },
         "weekly-all",
         {"claude", "weekly", "week", "all", "model", "models", "window", "limit", "usage"}},
        {hasFiveHours, "session-5h", {"current", "session", "5h", "window", "limit", "usage"}},
        {hasThreeHours, "session-3h", {"current", "session", "3h", "window", "limit", "usage"}},
        {[](const std::string& n) { return containsText(n, "daily"); },
         "daily",
         {"daily", "day", "quota", "cap", "window", "limit", "usage"}},
        {[](const std::string& n) { return containsText(n, "monthly"); },
         "monthly",
         {"monthly", "month", "quota", "cap", "window", "limit", "usage"}},
        {isWeeklyLabel, "weekly", {"weekly", "week", "quota", "cap", "window", "limit", "usage"}},
    };
    return rows;
}

// Kind prefixes and their display labels, searched in this order.
const std::vector<std::pair<std::string, std::string>>& prefixLabelTable() {
    // A longer prefix must stand before a shorter one that it begins with. With "codex-" first,
    // "codex-session-5h-spark" would read "Codex · Session 5h Spark" instead of "Codex session
    // (5h) · Spark".
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"codex-session-5h-", "Codex session (5h)"},
        {"codex-session-3h-", "Codex session (3h)"},
        {"codex-weekly-", "Codex weekly"},
        {"codex-", "Codex"},
        {"weekly-sonnet-", "Weekly · Sonnet only"},
        {"weekly-opus-", "Weekly · Opus only"},
        {"weekly-design-", "Weekly · Claude Design"},
        {"weekly-all-", "Weekly · All models"},
        {"session-5h-", "Current session (5h)"},
        {"session-3h-", "Current session (3h)"},
        {"daily-", "Daily"},
        {"monthly-", "Monthly"},
        {"weekly-", "Weekly"},
    };
    return rows;
}

// The acronym lookup is exact and expects lower case, which is how stableKind writes its words;
// "gpt" gives "GPT", while "spark" is not listed and gives "Spark".
std::string displayWord(const QString& piece) {
    static const std::map<QString, std::string> acronyms = {
        {"ai", "AI"}, {"api", "API"}, {"gpt", "GPT"}, {"llm", "LLM"}, {"ui", "UI"},
    };
    const auto found = acronyms.find(piece);
    return found != acronyms.end() ? found->second : s(upperFirst(piece));
}

// Handles kinds that carry extra words after a known prefix: "weekly-opus-api" splits into the
// label "Weekly · Opus only" and the rest "api", giving "Weekly · Opus only · API". A bare
// "weekly" lacks the dash of its prefix and yields nothing here, so the caller looks up exact
// kinds itself.
std::optional<std::string> prefixedKindLabel(const std::string& base) {
    for (const auto& [prefix, label] : prefixLabelTable()) {
        if (!base.starts_with(prefix)) continue;
        Words words;
        for (const QString& piece : splitSkippingEmpty(q(base.substr(prefix.size())), QStringLiteral("-"))) {
            words.push_back(displayWord(piece));
        }
        // A rest of dashes alone adds no words, and no dangling separator.
        if (words.empty()) return label;
        return label + " · " + joined(words, " ");
    }
    return std::nullopt;
}

// Marks count as part of a word so that a letter followed by a combining accent is not cut in two.
bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

}  // namespace

// Splitting at blanks and joining again collapses runs and strips the ends: "Weekly · Sonnet
// (only)" becomes "weekly sonnet only". Dashes and dots stay, and are separated only when the text
// is cut into tokens.
std::string normalizedLabel(const std::string& label) {
    QString text = lower(q(label));
    for (const char* mark : {"·", "(", ")", "/", "_"}) text.replace(QString::fromUtf8(mark), QStringLiteral(" "));
    return s(splitSkippingEmpty(text, QStringLiteral(" ")).join(QLatin1Char(' ')));
}

// The blank in " week" asks for a word before it: "this week" passes, "week limit" does not, and
// "week" alone needs its own comparison.
bool isWeeklyLabel(const std::string& n) { return containsText(n, "weekly") || containsText(n, " week") || n == "week"; }

namespace {

// The words of a normalized label; "5 h" and "3 h" read as one word each.
Words tokensOfNormalized(const std::string& normalized) {
    // Merging happens before the scan, since the blank would otherwise end the word after the
    // digit and "5h" in the stop words would not match.
    QString text = q(normalized);
    text.replace(QStringLiteral("5 h"), QStringLiteral("5h"));
    text.replace(QStringLiteral("3 h"), QStringLiteral("3h"));
    Words words;
    // The pointer refers to the buffer of `text`, which must not be modified while the loop runs.
    const char16_t* const chars = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    qsizetype start = -1;  // of the word being read
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = chars[i];
        qsizetype width = 1;
        // A surrogate pair is joined into one code point before it is classified, because neither
        // half alone counts as a letter. The width then makes the loop step over the low half as
        // well.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1])) {
            c = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            width = 2;
        }
        if (isWordCharacter(c)) {
            if (start < 0) start = i;
        } else if (start >= 0) {
            words.push_back(s(text.mid(start, i - start)));
            start = -1;
        }
        i += width - 1;
    }
    // A word that reaches the end of the text has no separator after it to close it.
    if (start >= 0) words.push_back(s(text.mid(start)));
    return words;
}

}  // namespace

std::vector<std::string> labelTokens(const std::string& label) { return tokensOfNormalized(normalizedLabel(label)); }

// Traced for "Codex Spark (5h)": the normalized text is "codex spark 5h", the first codex row
// fits, its stop words take out "codex" and "5h", and "spark" remains, giving
// "codex-session-5h-spark". With no fitting row, all tokens are joined.
std::string stableKind(const std::string& windowLabel) {
    const std::string n = normalizedLabel(windowLabel);
    Words tokens = tokensOfNormalized(n);
    for (const KindRow& row : kindTable()) {
        if (!row.test(n)) continue;
        Words rest;
        for (std::string& token : tokens) {
            if (std::find(row.stopWords.begin(), row.stopWords.end(), token) == row.stopWords.end()) {
                // Moving the tokens out is fine because the function returns within this same row,
                // so no later row reads them.
                rest.push_back(std::move(token));
            }
        }
        return rest.empty() ? row.baseKind : std::string(row.baseKind) + "-" + joined(rest, "-");
    }
    return joined(tokens, "-");
}

// The provider's display name takes no part, so renaming a provider keeps its keys. parseStableKey
// cuts at the first "|", so a slug has to be free of that character to be read back whole.
std::string stableKey(const std::string& providerSlug, const std::string& windowLabel,
                      const WindowLabelTaxonomy::OptionalText& windowKey,
                      WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds) {
    const auto kind = WindowLabelTaxonomy::stableKind(windowLabel, windowKey, limitWindowSeconds);
    return s(q(providerSlug)) + "|" + kind.value_or(stableKind(windowLabel));
}

std::optional<ParsedStableKey> parseStableKey(const std::string& key) {
    const QStringList pieces = splitOnceSkippingEmpty(q(key), QStringLiteral("|"));
    // An empty slug or kind is skipped by the split and leaves one piece, as in "|weekly", which
    // is refused. "openai|weekly|x" parses to the slug "openai" and the kind "weekly|x".
    if (pieces.size() != 2) return std::nullopt;
    return ParsedStableKey{s(pieces[0]), s(pieces[1])};
}

std::string providerNameFallback(const std::string& slug) {
    // Exact names come first because the general rule only raises first letters and would turn
    // "openai" into "Openai".
    static const std::map<std::string, std::string> names = {
        {"claude-subscription", "Claude"}, {"chatgpt-subscription", "OpenAI"},  {"openai-api", "OpenAI API"},
        {"openai", "OpenAI"},              {"anthropic-api", "Anthropic Admin API"}, {"anthropic", "Anthropic"},
        {"gemini-api", "Gemini API"},      {"gemini-subscription", "Gemini"},   {"gemini", "Gemini"},
        {"openrouter-api", "OpenRouter API"}, {"", "Corvane"},
    };
    const QString text = q(slug);
    if (const auto found = names.find(s(text)); found != names.end()) return found->second;
    QString rest = text;
    rest.remove(QStringLiteral("-subscription"));
    // The ending is tested after "-subscription" is gone but before "-api" is removed, since the
    // next line erases the evidence.
    const bool api = rest.endsWith(QLatin1String("-api"));
    rest.remove(QStringLiteral("-api"));
    QStringList pieces = splitSkippingEmpty(rest, QStringLiteral("-"));
    // A slug made up of nothing but these suffixes or dashes is returned as it came, so that the
    // name is not empty.
    if (pieces.isEmpty()) return s(text);
    for (QString& piece : pieces) piece = upperFirst(piece);
    // An API account keeps its "API", as its display name does.
    return s(pieces.join(QLatin1Char(' '))) + (api ? " API" : "");
}

std::string providerShortName(const std::string& providerName, const std::string& slug) {
    const QString name = providerNameWithoutPlanSuffix(providerName);
    if (name.isEmpty()) return providerNameFallback(slug);
    return s(name);
}

// Tries the exact kinds, then the prefixes, then plain words. The exact table has to come first:
// "weekly-all" also begins with "weekly-" and would otherwise read "Weekly · All". An unlisted
// "spark-burst" ends as "Spark Burst", and an empty kind gives an empty text.
std::string fallbackWindowLabel(const std::string& kind) {
    const std::string whole = s(q(kind));
    // Without a "~", find returns npos and substr keeps the whole text.
    const std::string base = whole.substr(0, whole.find('~'));
    static const std::map<std::string, std::string> exact = {
        {"session-5h", "Current session (5h)"},
        {"session-3h", "Current session (3h)"},
        {"weekly", "Weekly"},
        {"weekly-all", "Weekly · All models"},
        {"weekly-sonnet", "Weekly · Sonnet only"},
        {"weekly-opus", "Weekly · Opus only"},
        {"weekly-design", "Weekly · Claude Design"},
        {"codex-session-5h", "Codex session (5h)"},
        {"codex-session-3h", "Codex session (3h)"},
        {"codex-weekly", "Codex weekly"},
        {"daily", "Daily"},
        {"monthly", "Monthly"},
    };
    if (const auto found = exact.find(base); found != exact.end()) return found->second;
    if (auto label = prefixedKindLabel(base)) return *label;
    QStringList pieces = splitSkippingEmpty(q(base), QStringLiteral("-"));
    for (QString& piece : pieces) piece = upperFirst(piece);
    return s(pieces.join(QLatin1Char(' ')));
}

std::string compactAccessoryLabel(const std::string& label) {
    QStringList pieces;
    QString piece;
    // Splits at white space of any sort, tabs included, so no piece is empty and pieces[0] has a
    // first character to take.
    for (const QChar c : q(label)) {
        if (c.isSpace()) {
            if (!piece.isEmpty()) pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty()) pieces << piece;
    if (pieces.isEmpty()) return "C";
    // A whole grapheme is taken, so an accented letter or an emoji made of several code points is
    // not cut apart.
    const QString initial = firstGraphemes(pieces[0], 1);
    if (pieces.size() == 1) return s(initial);
    return s(initial + QStringLiteral("·") + pieces.mid(1).join(QLatin1Char(' ')));
}

namespace {

// The suffix brings its own leading blank, so callers append it directly and an unknown length
// adds nothing. Hours are tested before the week.
std::string sizeSuffix(const std::string& n) {
    if (hasFiveHours(n)) return " 5h";
    if (hasThreeHours(n)) return " 3h";
    if (isWeeklyLabel(n)) return " wk";
    return {};
}

// Takes the first telling word, cut to 8 characters: "Usage completions" gives "completi". If all
// words are generic, as in "Current limit", the joined "current-limit" is cut to "curren". A label
// without words gives "win".
std::string fallbackToken(const std::string& label) {
    static const Words ignored = {"window", "cap", "limit", "usage", "quota", "current"};
    const Words tokens = labelTokens(label);
    for (const std::string& token : tokens) {
        if (std::find(ignored.begin(), ignored.end(), token) == ignored.end()) return s(firstGraphemes(q(token), 8));
    }
    const std::string all = joined(tokens, "-");
    if (!all.empty()) return s(firstGraphemes(q(all), 6));
    return "win";
}

std::string baseShortLabel(const WidgetWindowDescriptor& d) {
    // A key or a length is enough to let the taxonomy name the window; the label rules below serve
    // windows known by their label alone.
    if (d.windowKey || d.limitWindowSeconds) {
        // The taxonomy's provider and window label, joined as in the full label.
        const std::string full = WindowLabelTaxonomy::fullLabel(d.providerName, d.providerSlug, d.windowLabel,
                                                                d.windowKey, d.limitWindowSeconds);
        return s(replaced(q(full), QStringLiteral(" · "), QStringLiteral(" ")));
    }

    const std::string p = providerShortName(d.providerName, d.providerSlug);
    const std::string n = normalizedLabel(d.windowLabel);
    // The order matters as in the kind table: "codex spark" also contains "codex", and model names
    // must win over the plain weekly test. Under the provider "Codex" the word is not repeated:
    // "Codex weekly" gives "Codex wk" there, but "OpenAI Codex wk" under "OpenAI".
    if (containsText(n, "codex spark")) return p + " " + (p == "Codex" ? "Spark" : "Codex Spark") + sizeSuffix(n);
    if (containsText(n, "codex")) return p + (p == "Codex" ? "" : " Codex") + sizeSuffix(n);
    if (containsText(n, "sonnet")) return p + " Sonnet wk";
    if (containsText(n, "opus")) return p + " Opus wk";
    if (containsText(n, "fable")) return p + " Fable wk";
    if (containsText(n, "design")) return p + " Design wk";
    if (hasFiveHours(n)) return p + " 5h";
    if (hasThreeHours(n)) return p + " 3h";
    if (containsText(n, "daily")) return p + " day";
    if (containsText(n, "monthly")) return p + " mo";
    if (isWeeklyLabel(n) || containsText(n, "all model")) return p + " wk";
    return p + " " + fallbackToken(d.windowLabel);
}

// Returns the words behind the first fitting prefix: "codex-session-5h-spark" gives "spark".
// "weekly-all" lacks the final dash of its own row, falls to the general "weekly-" row and gives
// "all".
std::optional<std::string> kindSuffix(const std::string& kind) {
    for (const auto& [prefix, label] : prefixLabelTable()) {
        if (!kind.starts_with(prefix)) continue;
        if (kind.size() == prefix.size()) return std::nullopt;
        return kind.substr(prefix.size());
    }
    return std::nullopt;
}

// Offers at most two words, the window's own before the provider's slug. The first comes from the
// label alone, even if the descriptor has a key: "Daily" gives "day", and a kind found in neither
// table is used whole.
Words disambiguators(const WidgetWindowDescriptor& d) {
    static const std::map<std::string, std::string> byKind = {
        {"weekly-all", "all"},       {"weekly-sonnet", "sonnet"}, {"weekly-opus", "opus"},
        {"weekly-design", "design"}, {"codex-weekly", "codex"},   {"codex-session-5h", "5h"},
        {"session-5h", "5h"},        {"codex-session-3h", "3h"},  {"session-3h", "3h"},
        {"daily", "day"},            {"monthly", "mo"},           {"weekly", "wk"},
    };
    const std::string kind = stableKind(d.windowLabel);
    std::string first;
    if (auto suffix = kindSuffix(kind)) {
        first = *suffix;
    } else if (const auto found = byKind.find(kind); found != byKind.end()) {
        first = found->second;
    } else {
        first = kind;
    }
    Words words;
    if (!first.empty()) words.push_back(first);
    const std::string second = joined(labelTokens(d.providerSlug), "-");
    if (!second.empty()) words.push_back(second);
    return words;
}

// Each word is tried on the plain base, not added to the previous one. A word the base already
// shows is passed over, because its candidate is then the base itself, which is taken. Numbers
// start at 2, the unnumbered label being the first, and the loop ends because the taken set is
// finite.
std::string uniqueShortLabel(const std::string& base, const WidgetWindowDescriptor& d,
                             const std::set<std::string>& taken) {
    if (!taken.contains(base)) return base;
    const QStringList baseWords = splitSkippingEmpty(q(normalizedLabel(base)), QStringLiteral(" "));
    for (const std::string& word : disambiguators(d)) {
        const bool alreadyThere = baseWords.contains(q(normalizedLabel(word)));
        const std::string candidate = alreadyThere ? base : base + " " + word;
        if (!taken.contains(candidate)) return candidate;
    }
    for (std::size_t number = 2;; ++number) {
        std::string candidate = base + " " + std::to_string(number);
        if (!taken.contains(candidate)) return candidate;
    }
}

}  // namespace

// For one provider named "Claude" with the labels "Weekly" and "Weekly · All models" and no keys
// or lengths, both bases are "Claude wk"; the first keeps it and the second becomes "Claude wk
// all". Reordering the list can therefore change who gets the plain label.
std::vector<std::string> shortLabels(const std::vector<WidgetWindowDescriptor>& windows) {
    std::set<std::string> taken;
    std::vector<std::string> labels;
    labels.reserve(windows.size());
    for (const WidgetWindowDescriptor& window : windows) {
        std::string label = uniqueShortLabel(baseShortLabel(window), window, taken);
        // The set takes its copy before the label is moved into the result.
        taken.insert(label);
        labels.push_back(std::move(label));
    }
    return labels;
}

}  // namespace WidgetWindowLabelFormatter

// Leaves out providerName, so two descriptors that compare unequal can still share one id.
std::string WidgetWindowDescriptor::id() const {
    return WidgetWindowLabelFormatter::stableKey(providerSlug, windowLabel, windowKey, limitWindowSeconds);
}

ProviderMetricDescriptor WidgetWindowDescriptor::metricDescriptor() const {
    // Filled by position: the window label goes last, into rawProviderLabel.
    return ProviderMetricDescriptor{providerName, providerSlug, windowKey, limitWindowSeconds, windowLabel};
}

// Covers the same five fields as the defaulted equality, so equal descriptors hash alike.
std::size_t WidgetWindowDescriptor::hash() const {
    std::size_t seed = 0;
    naming_text::hashCombine(seed, std::hash<std::string>{}(providerSlug));
    naming_text::hashCombine(seed, std::hash<std::string>{}(providerName));
    naming_text::hashCombine(seed, std::hash<std::string>{}(windowLabel));
    naming_text::hashCombine(seed, hashOfOptional(windowKey));
    naming_text::hashCombine(seed, hashOfOptional(limitWindowSeconds));
    return seed;
}

namespace WidgetProgressGeometry {

double fillWidth(double totalWidth, double value) {
    // The negated comparisons here and on the next line also reject NaN, which fails each ordering
    // test.
    if (!std::isfinite(value) || !(value > 0)) return 0;
    if (!(totalWidth > 0)) return 0;
    double width = value > 1 ? totalWidth : totalWidth * value;
    if (width <= minimumPositiveWidth) width = minimumPositiveWidth;
    // The minimum can exceed a tiny bar, so the total caps it last. A value of 0.01 on a width of
    // 200 gives 2 and is raised to 3; on a width of 2 it is raised to 3 and cut back to 2.
    return std::min(width, totalWidth);
}

}  // namespace WidgetProgressGeometry

}  // namespace corvane
