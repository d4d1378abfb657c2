/*
 * Turns text into provider and window keys, or refuses it with the one catalogue-key error. Each
 * key class has two ways in: parse first rewrites known alternative spellings, then applies the
 * same test that try_from applies to the text as given, so a key made by parse is accepted again
 * by try_from. Provider keys are tested against a fixed list, window keys against a grammar plus
 * exact names and prefixes. The model scope name check stands apart and builds no key.
 */
#include "core/models/mobile/mobile_keys.h"

#include <algorithm>
#include <array>

#include "core/models/json/unicode_text.h"

namespace corvane_models::mobile_snapshot_v3 {

namespace {

// Keep the array size equal to the number of entries: a larger size would leave empty entries at
// the end, and in_catalog would then accept empty text.
constexpr std::array<std::string_view, 29> kProviderCatalog = {
    "claude-subscription", "chatgpt-subscription", "gemini-subscription", "grok-subscription",
    "deepseek-subscription", "mistral-subscription", "perplexity-subscription", "github-copilot-subscription",
    "cursor-subscription", "ms-copilot-subscription", "v0-subscription", "lovable-subscription",
    "windsurf-subscription", "replit-subscription", "you-subscription",
    "openai-api", "anthropic-api", "gemini-api", "xai-api", "deepseek-api", "mistral-api", "perplexity-api",
    "cohere-api", "openrouter-api", "groq-api", "together-api", "fireworks-api", "replicate-api",
    "huggingface-api"};

struct Alias {
    std::string_view from;
    std::string_view to;
};
// Each target has to be a catalogue entry, because parse checks the text after the rewrite. The
// left-hand names are not entries themselves, so try_from refuses "openai" while parse turns it
// into "openai-api".
constexpr std::array<Alias, 5> kProviderAliases = {{{"openai", "openai-api"},
                                                    {"gemini", "gemini-api"},
                                                    {"anthropic", "anthropic-api"},
                                                    {"claude-max", "claude-subscription"},
                                                    {"chatgpt-plus", "chatgpt-subscription"}}};

constexpr std::array<std::string_view, 10> kExactWindowKeys = {
    "primary", "secondary", "codex", "codex_other", "session", "weekly", "daily", "five_hour", "seven_day", "monthly"};
// The trailing underscore is part of the prefix: "weekly_x" matches, "weeklyx" does not, and bare
// "weekly" passes only through the exact list.
constexpr std::array<std::string_view, 5> kWindowKeyPrefixes = {"five_hour_", "seven_day_", "daily_", "monthly_",
                                                                "weekly_"};

bool in_catalog(std::string_view text) {
    return std::find(kProviderCatalog.begin(), kProviderCatalog.end(), text) != kProviderCatalog.end();
}

}  // namespace

Expected<MobileProviderKey> MobileProviderKey::parse(std::string_view text) {
    for (const auto& alias : kProviderAliases) {
        if (text == alias.from) {
            text = alias.to;
            break;
        }
    }
    if (!in_catalog(text)) return TruthModelError::unsupported_mobile_catalog_key();
    return MobileProviderKey(std::string(text));
}

Expected<MobileProviderKey> MobileProviderKey::try_from(std::string text) {
    if (!in_catalog(text)) return TruthModelError::unsupported_mobile_catalog_key();
    return MobileProviderKey(std::move(text));
}

// The empty check must come first, since front() and back() need at least one character. A bare
// prefix such as "daily_" fails on its last underscore before the prefixes are tried.
bool is_mobile_window_key(std::string_view text) {
    if (text.empty() || text.size() > 40) return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    if (text.front() == '_' || text.back() == '_' || text.find("__") != std::string_view::npos) return false;
    if (std::find(kExactWindowKeys.begin(), kExactWindowKeys.end(), text) != kExactWindowKeys.end()) return true;
    return std::any_of(kWindowKeyPrefixes.begin(), kWindowKeyPrefixes.end(),
                       [&](std::string_view prefix) { return text.starts_with(prefix); });
}

Expected<MobileWindowKey> MobileWindowKey::parse(std::string_view text) {
    std::string normalized;
    // Replacing hyphens alone would give "gpt_reserve", which is no exact key and has no listed
    // prefix, so this name needs its own mapping.
    if (text == "gpt-reserve" || text == "gpt_reserve") {
        normalized = "seven_day_gpt_reserve";
    } else if (text == "GPT-5.3-Codex-Spark") {
        normalized = "codex_other";
    } else {
        normalized.assign(text);
        // "five-hour" becomes "five_hour" and passes. Upper case is not folded, so "Weekly" is
        // refused by the check below.
        std::replace(normalized.begin(), normalized.end(), '-', '_');
    }
    if (!is_mobile_window_key(normalized)) return TruthModelError::unsupported_mobile_catalog_key();
    return MobileWindowKey(std::move(normalized));
}

Expected<MobileWindowKey> MobileWindowKey::try_from(std::string text) {
    if (!is_mobile_window_key(text)) return TruthModelError::unsupported_mobile_catalog_key();
    return MobileWindowKey(std::move(text));
}

bool valid_model_scope_name(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    if (corvane_json::trim_unicode_whitespace(text) != text) return false;
    bool hasLetter = false;
    // Bytes outside ASCII match none of the allowed ranges, so they are refused here. "4.5" passes
    // the loop but is refused at the end for want of a letter.
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != ' ' && c != '-' && c != '.' && c != '_') return false;
        hasLetter = hasLetter || letter;
    }
    return hasLetter;
}

}  // namespace corvane_models::mobile_snapshot_v3
