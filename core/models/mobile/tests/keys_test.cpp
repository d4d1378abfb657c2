/*
 * Checks which texts are accepted as provider keys, window keys and model scope names. Both key
 * types have two ways in: parse, which maps known aliases to their catalogue form, and try_from,
 * which takes the catalogue form alone. The tables run every text through both and record the two
 * outcomes side by side, so an alias is a row with a parsed text but strict set to false.
 */
#include <gtest/gtest.h>

#include "core/models/mobile/mobile_keys.h"
#include "core/models/truth/truth_error.h"

namespace corvane_models::mobile_snapshot_v3 {
namespace {

// In these rows strict may be true only where parsed equals text, since try_from does no mapping.
struct ProviderCase {
    const char* text;
    const char* parsed;  // nullptr: rejected
    bool strict;
};

// Aliases are matched exactly: "claude-max" becomes claude-subscription, yet "Claude-max", bare
// "claude" and "openai-api " with a trailing space are refused. Nothing is trimmed or lowercased
// first.
TEST(MobileKeys, ProviderKeysParseLenientlyAndConvertStrictly) {
    const ProviderCase cases[] = {
        {"openai-api", "openai-api", true},
        {"openai", "openai-api", false},
        {"gemini", "gemini-api", false},
        {"anthropic", "anthropic-api", false},
        {"claude-max", "claude-subscription", false},
        {"chatgpt-plus", "chatgpt-subscription", false},
        {"Claude-max", nullptr, false},
        {"huggingface-api", "huggingface-api", true},
        {"you-subscription", "you-subscription", true},
        {"claude", nullptr, false},
        {"", nullptr, false},
        {"openai-api ", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = MobileProviderKey::parse(c.text);
        // Stops the test on a mismatch, so the branches below never read a value from a failed
        // parse or an error from a good one.
        ASSERT_EQ(parsed.ok(), c.parsed != nullptr);
        if (c.parsed) {
            EXPECT_EQ(parsed->text(), c.parsed);
        }
        else EXPECT_EQ(parsed.error().message(), "unsupported Mobile Snapshot v3 catalog key");
        auto strict = MobileProviderKey::try_from(c.text);
        EXPECT_EQ(strict.ok(), c.strict);
        if (!strict) {
            EXPECT_EQ(strict.error().kind, truth_v2::TruthModelErrorKind::UnsupportedMobileCatalogKey);
        }
    }
}

struct WindowCase {
    const char* text;
    const char* parsed;  // nullptr: rejected by parse
    bool strict;
};

// A key is a known base, optionally followed by underscore-separated parts: "monthly_2" passes,
// but "five_hourx" lacks the separator and "weekly__scoped" has an empty part. parse also turns
// hyphens into underscores and knows a few whole-name aliases, which is why "GPT-5.3-Codex-Spark"
// is accepted although "Weekly" and "weekly.scoped" are not.
TEST(MobileKeys, WindowKeysFollowTheGrammar) {
    const WindowCase cases[] = {
        {"weekly_scoped", "weekly_scoped", true},
        {"weekly-scoped", "weekly_scoped", false},
        {"five-hour", "five_hour", false},
        {"gpt-reserve", "seven_day_gpt_reserve", false},
        {"gpt_reserve", "seven_day_gpt_reserve", false},
        {"GPT-5.3-Codex-Spark", "codex_other", false},
        {"seven_day_opus", "seven_day_opus", true},
        {"daily", "daily", true},
        {"monthly_2", "monthly_2", true},
        {"codex_other", "codex_other", true},
        {"Weekly", nullptr, false},
        {"weekly_", nullptr, false},
        {"_weekly", nullptr, false},
        {"weekly__scoped", nullptr, false},
        {"hourly", nullptr, false},
        {"primary_extra", nullptr, false},
        {"five_hourx", nullptr, false},
        {"", nullptr, false},
        {"weekly.scoped", nullptr, false},
        // A model-scoped form is not a window key; the model name rides in
        // scopeModelDisplayName instead.
        {"model:opus", nullptr, false},
        {"model_opus", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = MobileWindowKey::parse(c.text);
        ASSERT_EQ(parsed.ok(), c.parsed != nullptr);
        if (c.parsed) {
            EXPECT_EQ(parsed->text(), c.parsed);
        }
        EXPECT_EQ(MobileWindowKey::try_from(c.text).ok(), c.strict);
    }
}

TEST(MobileKeys, WindowKeyLengthLimitIsFortyBytes) {
    // "weekly_" is 7 bytes, and 33 more make exactly 40. One further byte is refused by parse as
    // well as try_from, so the lenient path does not stretch the limit.
    const std::string forty = "weekly_" + std::string(33, 'a');
    ASSERT_EQ(forty.size(), 40u);
    EXPECT_TRUE(MobileWindowKey::try_from(forty).ok());
    EXPECT_FALSE(MobileWindowKey::try_from(forty + "a").ok());
    EXPECT_FALSE(MobileWindowKey::parse(forty + "a").ok());
}

// Names are limited to 64 bytes and may not start or end with a space, including a no-break space,
// which is two bytes in UTF-8. Dots and digits are fine within "Claude Opus 4.1", whereas "4.1" on
// its own is refused.
TEST(MobileKeys, ModelScopeNames) {
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {" Opus", false},
        {"Opus ", false},
        {"4.1", false},
        {"gpt/5", false},
        {std::string(65, 'a'), false},
        {std::string(64, 'a'), true},
        {"Claude Opus 4.1", true},
        {"gpt-5_mini", true},
        {"Opus\xC2\xA0", false},  // trailing NBSP
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(valid_model_scope_name(text), valid);
    }
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3
