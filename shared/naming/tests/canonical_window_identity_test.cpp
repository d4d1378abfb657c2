/*
 * Pins down how provider slugs, window keys and durations are normalised and joined into stable
 * window identities, and how retired identity texts are read back. Most tests run a table of
 * inputs with expected results, where std::nullopt means the input must be rejected. The rejected
 * rows matter as much as the accepted ones, since they fix how strict the parsing is.
 */
#include "shared/naming/CanonicalWindowIdentity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

using Text = std::optional<std::string>;
namespace id = CanonicalWindowIdentity;

// Outer blanks, tabs and line breaks are tolerated around a slug, but a slug outside the known set
// gives no key instead of being passed through.
TEST(CanonicalWindowIdentity, ProviderKeyResolvesAliasesAndRejectsUnknownSlugs) {
    const struct {
        std::string slug;
        Text key;
    } cases[] = {
        {" claude-max ", "claude-subscription"},
        {"chatgpt-plus", "chatgpt-subscription"},
        {"openai", "openai-api"},
        {"gemini", "gemini-api"},
        {"openrouter-api", "openrouter-api"},
        {"\tyou-subscription\n", "you-subscription"},
        {"my-custom-slug", std::nullopt},
        {"Claude-Subscription", std::nullopt},  // no case folding
        {"", std::nullopt},
    };
    // EXPECT_EQ carries on after a failure, and the streamed slug tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(id::providerKey(c.slug), c.key) << c.slug;
    // Exact sizes make any added or removed entry fail here, so the list and this number have to
    // change together.
    EXPECT_EQ(id::canonicalProviderKeys().size(), 29u);
    EXPECT_EQ(id::providerSlugAliases().size(), 5u);
}

// Unlike canonicalWindowKey, this function does not repair a key: doubled, leading or trailing
// underscores, inner spaces and "Five_Hour" are rejected. Hyphens and outer blanks are accepted,
// and the mixed-case Spark name is recognised. The two longest rows sit on either side of the
// limit: "seven_day_" has 10 characters, so 30 more make 40 and pass, while 31 more fail.
TEST(CanonicalWindowIdentity, WindowKeyCanonicalisesOnlyWellFormedKeys) {
    const struct {
        Text key;
        Text canonical;
    } cases[] = {
        {"  GPT-5.3-Codex-Spark ", "codex_other"},
        {"gpt-reserve", "seven_day_gpt_reserve"},
        {"gpt_reserve", "seven_day_gpt_reserve"},
        {"five-hour", "five_hour"},
        {"weekly_sonnet", "weekly_sonnet"},  // no alias mapping here
        {"primary", "primary"},
        {"seven_day", "seven_day"},
        {"five_hour_", std::nullopt},
        {"five__hour", std::nullopt},
        {"_five_hour", std::nullopt},
        {"Five_Hour", std::nullopt},
        {"five hour", std::nullopt},
        {"seven_days", std::nullopt},
        {"tertiary", std::nullopt},
        {"seven_day_" + std::string(30, 'a'), "seven_day_" + std::string(30, 'a')},  // 40 characters
        {"seven_day_" + std::string(31, 'a'), std::nullopt},                         // 41 characters
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(id::windowKey(c.key), c.canonical) << c.key.value_or("<none>");
}

TEST(CanonicalWindowIdentity, KeyCharacterTestLooksAtEveryByte) {
    EXPECT_FALSE(WindowLabelTaxonomy::containsNonKeyCharacter(""));
    EXPECT_FALSE(WindowLabelTaxonomy::containsNonKeyCharacter("seven_day_9"));
    EXPECT_TRUE(WindowLabelTaxonomy::containsNonKeyCharacter("Seven"));
    EXPECT_TRUE(WindowLabelTaxonomy::containsNonKeyCharacter("a-b"));
    EXPECT_TRUE(WindowLabelTaxonomy::containsNonKeyCharacter("daily\xc3\xa9"));
    // The explicit length keeps the final zero byte in the string; built from the literal alone,
    // it would end at "daily" and hold only key characters.
    EXPECT_TRUE(WindowLabelTaxonomy::containsNonKeyCharacter(std::string("daily\0", 6)));
}

// Provider and window key are both required, so an unknown slug or a missing or malformed key
// gives no identity. A missing duration does not prevent one and is written as "unspecified".
TEST(CanonicalWindowIdentity, StableWindowIdJoinsProviderWindowAndDuration) {
    EXPECT_EQ(id::durationToken(std::nullopt), "unspecified");
    // Zero and negative lengths count as no length.
    EXPECT_EQ(id::durationToken(0), "unspecified");
    EXPECT_EQ(id::durationToken(-5), "unspecified");
    EXPECT_EQ(id::durationToken(604800), "604800");

    const struct {
        std::string slug;
        Text key;
        std::optional<std::int64_t> seconds;
        Text stableID;
    } cases[] = {
        {"chatgpt-plus", "GPT-5.3-Codex-Spark", std::nullopt, "chatgpt-subscription:codex_other:unspecified"},
        {"claude-subscription", "five_hour", 18000, "claude-subscription:five_hour:18000"},
        {"my-custom-slug", "five_hour", 18000, std::nullopt},
        {"claude-subscription", std::nullopt, 18000, std::nullopt},
        {"claude-subscription", "Five Hour", 18000, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(id::stableWindowID(c.slug, c.key, c.seconds), c.stableID) << c.slug;
}

// The key part is percent-decoded and then held to the window key rules, so "five%2Dhour" becomes
// "five-hour" and then "five_hour". The provider part may be unknown or even empty. A duration is
// "none", "unspecified" or a positive number, and "+018000" comes back as "18000". Broken escapes,
// extra path parts, changed case in the fixed words and numbers too large for 64 bits are
// rejected.
TEST(CanonicalWindowIdentity, RetiredIdentitiesParseStrictly) {
    using Parts = id::RetiredIdentityComponents;
    const std::string head = "legacy/v1/provider/x/window/";
    const struct {
        std::string text;
        std::optional<Parts> parts;
    } cases[] = {
        {head + "five%2Dhour/duration/none", Parts{"five_hour", "unspecified"}},
        {head + "seven_day/duration/unspecified", Parts{"seven_day", "unspecified"}},
        {"legacy/v1/provider/claude-subscription/window/seven_day/duration/604800", Parts{"seven_day", "604800"}},
        {head + "five_hour/duration/+018000", Parts{"five_hour", "18000"}},
        {"legacy/v1/provider//window/%20GPT-5.3-Codex-Spark/duration/1", Parts{"codex_other", "1"}},
        {head + "five%2Dhour/duration/0", std::nullopt},
        {head + "five%2Dhour/duration/-5", std::nullopt},
        {head + "five%2Dhour/duration/abc", std::nullopt},
        {head + "five%2Dhour/duration/", std::nullopt},
        {head + "five%2Dhour/duration/+", std::nullopt},
        {head + "five%2Dhour/duration/+-5", std::nullopt},
        {head + "five%2Dhour/duration/99999999999999999999", std::nullopt},
        {head + "five%2Dhour/duration/none/extra", std::nullopt},
        {head + "five%2Ghour/duration/none", std::nullopt},
        {head + "five_hour%2/duration/none", std::nullopt},
        {head + "five%FFhour/duration/none", std::nullopt},  // not UTF-8 once decoded
        {head + "Five_Hour/duration/none", std::nullopt},
        {"legacy/v1/provider/x/windows/five_hour/duration/none", std::nullopt},
        {"Legacy/v1/provider/x/window/five_hour/duration/none", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(id::retiredLocalIdentityComponents(c.text), c.parts) << c.text;
    // Recognising a retired identity asks for less than parsing one: this text has neither key nor
    // duration and still counts.
    EXPECT_TRUE(id::isRetiredLocalIdentity(head));
    EXPECT_FALSE(id::isRetiredLocalIdentity("legacy/v1/provider"));
}

}  // namespace
}  // namespace corvane
