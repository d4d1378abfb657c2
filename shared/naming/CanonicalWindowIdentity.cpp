/*
 * Resolves provider slugs and window keys to one canonical spelling and joins them into a window
 * id. Both follow the same path: trim, translate known alternative spellings, then accept only
 * what the tables or the key grammar allow. Retired identities are split and decoded first, after
 * which their window piece passes through the same canonicalFromTrimmed as a current key, so both
 * forms of a window agree on its key. The tables are function-local statics, built on first use
 * and not changed afterwards.
 */
#include "shared/naming/CanonicalWindowIdentity.h"

#include "shared/naming/NamingText.h"

#include <algorithm>
#include <charconv>

namespace corvane::WindowLabelTaxonomy {

// Tests single bytes. Each byte of a multi-byte UTF-8 character lies outside the three ranges, so
// non-ASCII text is reported just like capitals, spaces and hyphens.
bool containsNonKeyCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return !((c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z'));
    });
}

}  // namespace corvane::WindowLabelTaxonomy

namespace corvane::CanonicalWindowIdentity {

using namespace naming_text;

namespace {

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Expects text that is already trimmed. The special forms must be tried first, since they would
// fail the key check: "GPT-5.3-Codex-Spark" has capitals and a dot, and "gpt_reserve" has no
// cadence prefix. Other keys only swap hyphens, so "five-hour-opus" becomes "five_hour_opus" and
// passes.
std::optional<std::string> canonicalFromTrimmed(std::string key) {
    static const std::vector<std::pair<std::string, std::string>> specialForms = {
        {"GPT-5.3-Codex-Spark", "codex_other"},
        {"gpt-reserve", "seven_day_gpt_reserve"},
        {"gpt_reserve", "seven_day_gpt_reserve"},
    };
    for (const auto& [form, canonical] : specialForms) {
        if (key == form) return canonical;
    }
    std::replace(key.begin(), key.end(), '-', '_');
    if (!isStableWindowKey(key)) return std::nullopt;
    return key;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes and encodes again. QString puts U+FFFD in place of malformed sequences, so such input
// comes back as different bytes, while a genuine U+FFFD in the input survives unchanged.
bool isWellFormedUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8() ==
           QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Strict: every "%" must start two hex digits and the result must be UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must exist before they are read: in a text of 5 bytes a "%" at index 3
        // has one byte after it, and 3 + 2 >= 5 ends the decoding.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    // Checked on the finished text only, because one character may span several escapes: "%C3%A9"
    // is two bytes of a single letter.
    if (!isWellFormedUtf8(out)) return std::nullopt;
    return out;
}

// An optional sign, then only digits, within the signed 64-bit range.
std::optional<std::int64_t> wholeDecimal(std::string_view text) {
    // std::from_chars takes a leading minus but no plus, so the plus is removed here. The second
    // test keeps "+-5" from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first non-digit, so the end position must be compared to refuse "300s";
    // a number too large for 64 bits arrives as an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& providerSlugAliases() {
    // Every target must also be listed in canonicalProviderKeys, otherwise providerKey would
    // translate the slug and then drop it.
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"claude-max", "claude-subscription"}, {"chatgpt-plus", "chatgpt-subscription"}, {"openai", "openai-api"},
        {"anthropic", "anthropic-api"},        {"gemini", "gemini-api"},
    };
    return aliases;
}

const std::vector<std::string>& canonicalProviderKeys() {
    static const std::vector<std::string> keys = {
        "claude-subscription",     "chatgpt-subscription",        "gemini-subscription",  "grok-subscription",
        "deepseek-subscription",   "mistral-subscription",        "perplexity-subscription",
        "github-copilot-subscription", "cursor-subscription",     "ms-copilot-subscription", "v0-subscription",
        "lovable-subscription",    "windsurf-subscription",       "replit-subscription",  "you-subscription",
        "openai-api",              "anthropic-api",               "gemini-api",           "xai-api",
        "deepseek-api",            "mistral-api",                 "perplexity-api",       "cohere-api",
        "openrouter-api",          "groq-api",                    "together-api",         "fireworks-api",
        "replicate-api",           "huggingface-api",
    };
    return keys;
}

const std::vector<std::string>& genericWindowKeys() {
    static const std::vector<std::string> keys = {"primary", "secondary", "codex", "codex_other",
                                                  "session", "weekly",    "daily"};
    return keys;
}

const std::vector<std::string>& cadenceKeyPrefixes() {
    static const std::vector<std::string> prefixes = {"five_hour", "seven_day", "daily", "monthly", "weekly"};
    return prefixes;
}

bool isStableWindowKey(std::string_view key) {
    // Empty text has to leave here, since front() and back() below need at least one character.
    if (key.empty() || key.size() > 40) return false;
    if (WindowLabelTaxonomy::containsNonKeyCharacter(key)) return false;
    if (key.front() == '_' || key.back() == '_' || key.find("__") != std::string_view::npos) return false;
    if (contains(genericWindowKeys(), key)) return true;
    // The prefix must be the whole key or be followed by "_": "weekly_opus" passes, "weeklyopus"
    // does not. The length comparison comes first so that key[prefix.size()] is in range.
    return std::any_of(cadenceKeyPrefixes().begin(), cadenceKeyPrefixes().end(), [&](const std::string& prefix) {
        return key == prefix || (key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix &&
                                 key[prefix.size()] == '_');
    });
}

std::optional<std::string> providerKey(std::string_view slug) {
    // At most one translation takes place; the result is not looked up as an alias again.
    std::string trimmed = s(trim(q(slug)));
    for (const auto& [alias, canonical] : providerSlugAliases()) {
        if (trimmed == alias) {
            trimmed = canonical;
            break;
        }
    }
    if (!contains(canonicalProviderKeys(), trimmed)) return std::nullopt;
    return trimmed;
}

std::optional<std::string> windowKey(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return canonicalFromTrimmed(s(trim(q(*key))));
}

std::string durationToken(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds <= 0) return std::string(unspecifiedDurationToken);
    return std::to_string(*seconds);
}

// Slug "claude-max", key "five-hour" and 18000 seconds give "claude-subscription:five_hour:18000".
// A missing duration changes only the last part, whereas an unresolved slug or key leaves no id at
// all.
std::optional<std::string> stableWindowID(std::string_view providerSlug, const std::optional<std::string>& key,
                                          std::optional<std::int64_t> durationSeconds) {
    const auto provider = providerKey(providerSlug);
    if (!provider) return std::nullopt;
    const auto window = windowKey(key);
    if (!window) return std::nullopt;
    return *provider + ":" + *window + ":" + durationToken(durationSeconds);
}

bool isRetiredLocalIdentity(std::string_view text) { return text.starts_with(retiredIdentityPrefix); }

std::optional<RetiredIdentityComponents> retiredLocalIdentityComponents(std::string_view text) {
    if (!isRetiredLocalIdentity(text)) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Stops at nine pieces, enough to tell that there are too many. In a valid text the prefix
    // fills pieces 0 to 2, the provider is piece 3, the key piece 5 and the duration piece 7.
    while (pieces.size() <= 8) {
        const std::size_t slash = text.find('/', start);
        pieces.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (pieces.size() != 8 || pieces[4] != "window" || pieces[6] != "duration") return std::nullopt;

    // Decoding follows the split, so a "%2F" inside the key cannot add a piece.
    const auto decoded = percentDecoded(pieces[5]);
    if (!decoded) return std::nullopt;
    auto window = canonicalFromTrimmed(s(trim(q(*decoded))));
    if (!window) return std::nullopt;

    const std::string_view duration = pieces[7];
    if (duration == "none" || duration == "unspecified") {
        return RetiredIdentityComponents{*window, std::string(unspecifiedDurationToken)};
    }
    const auto seconds = wholeDecimal(duration);
    // Zero or a negative number rejects the whole identity here, while durationToken would turn it
    // into "unspecified". Printing the parsed number again also normalizes it: "+0300" becomes
    // "300".
    if (!seconds || *seconds <= 0) return std::nullopt;
    return RetiredIdentityComponents{*window, std::to_string(*seconds)};
}

}  // namespace corvane::CanonicalWindowIdentity
