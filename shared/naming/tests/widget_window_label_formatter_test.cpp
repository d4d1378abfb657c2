/*
 * Checks how widget window labels become stable kinds and keys, and how those turn back into text
 * for display. A label is normalised and split into words, the words form a kind such as
 * "weekly-sonnet", and slug and kind joined by "|" form the key that a window also returns as its
 * id. Parsing the key yields the kind again, from which a fallback label can be built. Further
 * tests cover provider names, distinct short labels, the progress bar's width and the descriptor's
 * equality.
 */
#include "shared/naming/WidgetWindowLabelFormatter.h"
#include "shared/naming/tests/naming_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

namespace fmt = WidgetWindowLabelFormatter;
using Text = std::optional<std::string>;
using Seconds = std::optional<std::int64_t>;
using naming_test::none;

// Filler such as "only", "usage window" or "quota" is dropped and "codex" moves to the front, so
// differently worded labels meet in one kind. A model without a cadence counts as weekly, which is
// why "Sonnet 5h" gives "weekly-sonnet-5h". Just one "spend" is expected from "Monthly spend cap",
// but a repeated word is kept.
TEST(WidgetWindowLabelFormatter, StableKindOfLabels) {
    const struct {
        std::string label;
        std::string kind;
    } cases[] = {
        {"Current session (5h)", "session-5h"},
        {"Weekly · All models", "weekly-all"},
        {"Weekly (all models)", "weekly-all"},
        {"Weekly - Sonnet only", "weekly-sonnet"},
        {"Sonnet 5h", "weekly-sonnet-5h"},
        {"Codex - 5h session", "codex-session-5h"},
        {"GPT-5.3-Codex-Spark 5h", "codex-session-5h-gpt-5-3-spark"},
        {"Codex current session 5h usage window", "codex-session-5h"},
        {"Codex 3 h", "codex-session-3h"},
        {"Codex weekly", "codex-weekly"},
        {"Daily Codex", "codex-daily"},
        {"Opus 4 design", "weekly-opus-4-design"},
        {"Claude Design", "weekly-design"},
        {"Monthly spend cap", "monthly-spend"},
        {"Monthly spend spend", "monthly-spend-spend"},
        {"Daily quota", "daily"},
        {"this week", "weekly-this"},
        {"week", "weekly"},
        {"week 1", "week-1"},
        {"Extra usage", "extra-usage"},
        {"Żółć", "żółć"},
        {"", ""},
        {"·-·", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::stableKind(c.label), c.kind) << c.label;
}

TEST(WidgetWindowLabelFormatter, LabelTokensAndNormalisation) {
    using Words = std::vector<std::string>;
    // The split "5 h" is joined into one token, so both spellings lead to the same kind.
    EXPECT_EQ(fmt::labelTokens("Current session (5 h)"), (Words{"current", "session", "5h"}));
    EXPECT_EQ(fmt::labelTokens("Weekly - All models"), (Words{"weekly", "all", "models"}));
    EXPECT_EQ(fmt::labelTokens("GPT-5.3-Codex-Spark 5h"), (Words{"gpt", "5", "3", "codex", "spark", "5h"}));
    // Brackets, dots, slashes and underscores become single spaces, but a tab inside the text
    // stays as it is.
    EXPECT_EQ(fmt::normalizedLabel("  Weekly·(All)/x_y\tz "), "weekly all x y\tz");
}

// With a key or length the taxonomy names the kind; without them the label's words do. The same
// Sonnet label therefore gives "model-sonnet" with its key and "weekly-sonnet" without. The slug
// is copied as it stands, outer spaces included.
TEST(WidgetWindowLabelFormatter, StableKeyPrefersTheTaxonomyKind) {
    const struct {
        std::string slug;
        std::string label;
        Text key;
        Seconds seconds;
        std::string stableKey;
    } cases[] = {
        {"x", "", none, std::nullopt, "x|"},
        {"claude-subscription", "Weekly · Sonnet only", "seven_day_sonnet", std::nullopt,
         "claude-subscription|model-sonnet"},
        {"claude-subscription", "Weekly · Sonnet only", none, std::nullopt, "claude-subscription|weekly-sonnet"},
        {"claude-subscription", "Sonnet (odd)", none, 18000, "claude-subscription|session-5h"},
        {" Claude ", "Current session (5h)", none, std::nullopt, " Claude |session-5h"},
        {"chatgpt-subscription", "Codex", "codex", 604800, "chatgpt-subscription|codex-weekly"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt::stableKey(c.slug, c.label, c.key, c.seconds), c.stableKey) << c.label;
        // The display name takes no part in the id, so renaming a provider keeps its windows' ids.
        const WidgetWindowDescriptor descriptor{c.slug, "Name", c.label, c.key, c.seconds};
        EXPECT_EQ(descriptor.id(), c.stableKey);
    }
}

// A leading "|" is skipped and the next one splits the key, so later ones stay in the kind:
// "a|b|c" gives "a" and "b|c". Both parts must be non-empty.
TEST(WidgetWindowLabelFormatter, ParseStableKey) {
    using Parsed = fmt::ParsedStableKey;
    const struct {
        std::string key;
        std::optional<Parsed> parsed;
    } cases[] = {
        {"claude-subscription|session-5h", Parsed{"claude-subscription", "session-5h"}},
        {"a|b|c", Parsed{"a", "b|c"}},
        {"|a|b", Parsed{"a", "b"}},
        {"a|", std::nullopt},
        {"|a", std::nullopt},
        {"a", std::nullopt},
        {"", std::nullopt},
        {"||", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::parseStableKey(c.key), c.parsed) << c.key;
    // The dereference relies on this key parsing, which the first row above establishes.
    EXPECT_EQ(fmt::fallbackWindowLabel(fmt::parseStableKey("claude-subscription|session-5h")->windowKind),
              "Current session (5h)");
}

// Known slugs have a fixed spelling and others are capitalised word by word, so "openrouter-api"
// gives "OpenRouter API" but "openrouter" gives "Openrouter". A bare "-api" has no name before the
// suffix and stays whole.
TEST(WidgetWindowLabelFormatter, ProviderNames) {
    const struct {
        std::string slug;
        std::string name;
    } fallbacks[] = {
        {"", "Corvane"},
        {"openrouter-api", "OpenRouter API"},
        {"grok-subscription", "Grok"},
        {"github-copilot-subscription", "Github Copilot"},
        {"xai-api", "Xai API"},
        {"openrouter", "Openrouter"},
        {"-api", "-api"},
    };
    for (const auto& c : fallbacks) EXPECT_EQ(fmt::providerNameFallback(c.slug), c.name) << c.slug;

    // A stored name wins unless it is blank; then the slug decides. The word "Subscription" is
    // removed from a name, while "API" is kept.
    const struct {
        std::string stored;
        std::string slug;
        std::string name;
    } shortNames[] = {
        {"OpenAI", "chatgpt-subscription", "OpenAI"},
        {"", "chatgpt-subscription", "OpenAI"},
        {"Claude Subscription", "claude-subscription", "Claude"},
        {"OpenAI API", "openai-api", "OpenAI API"},
        {"", "openrouter-api", "OpenRouter API"},
        {" ", "claude-subscription", "Claude"},
    };
    for (const auto& c : shortNames) EXPECT_EQ(fmt::providerShortName(c.stored, c.slug), c.name) << c.stored;
}

// Everything from "~" on is ignored, so "weekly~2" reads as "Weekly" and "~weekly" as nothing.
// Empty parts between hyphens are dropped. Kinds without a known beginning are just capitalised
// word by word.
TEST(WidgetWindowLabelFormatter, FallbackWindowLabelOfKinds) {
    const struct {
        std::string kind;
        std::string label;
    } cases[] = {
        {"", ""},
        {"codex-", "Codex"},
        {"weekly-all-extra", "Weekly · All models · Extra"},
        {"codex-session-5h-gpt-5-3-spark", "Codex session (5h) · GPT 5 3 Spark"},
        {"monthly-spend", "Monthly · Spend"},
        {"weekly~2", "Weekly"},
        {"~weekly", ""},
        {"extra-usage", "Extra Usage"},
        {"model-gpt5", "Model Gpt5"},
        {"weekly-design", "Weekly · Claude Design"},
        {"weekly---", "Weekly"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::fallbackWindowLabel(c.kind), c.label) << c.kind;
}

// The first word shrinks to its first character and the rest follow after "·", with runs of spaces
// reduced to one. Blank text still gives "C", so the label is never empty in these rows.
TEST(WidgetWindowLabelFormatter, CompactAccessoryLabel) {
    const struct {
        std::string text;
        std::string label;
    } cases[] = {
        {"Claude", "C"},
        {"Claude Weekly", "C·Weekly"},
        {"GitHub Copilot  Pro", "G·Copilot Pro"},
        {"   ", "C"},
        {"e\u0301clair 5h", "e\u0301·5h"},  // one character, accent included
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::compactAccessoryLabel(c.text), c.label) << c.text;
}

TEST(WidgetWindowLabelFormatter, ShortLabelsAreDistinct) {
    using Labels = std::vector<std::string>;
    // Leaving out key and length makes the label's own words decide the short form; the rows that
    // pass them take the taxonomy's wording instead.
    const auto claude = [](std::string label, Text key = none, Seconds seconds = std::nullopt) {
        return WidgetWindowDescriptor{"claude-subscription", "Claude", std::move(label), std::move(key), seconds};
    };
    const auto chatgpt = [](std::string label, Text key = none, Seconds seconds = std::nullopt) {
        return WidgetWindowDescriptor{"chatgpt-subscription", "OpenAI", std::move(label),
                                      std::move(key), seconds};
    };
    // Labels that collide are extended in turn: of three equal windows the first keeps "Claude
    // wk", the second adds its slug and the third adds a number. "Sonnet 5h" counts as a weekly
    // kind, so beside "Sonnet weekly" it becomes "Claude Sonnet wk 5h". A label without any word
    // falls back to "win".
    const struct {
        std::vector<WidgetWindowDescriptor> windows;
        Labels labels;
    } cases[] = {
        {{claude("Weekly · Sonnet only"), claude("Weekly · Opus only")}, {"Claude Sonnet wk", "Claude Opus wk"}},
        {{claude("Weekly"), claude("Weekly"), claude("Weekly")},
         {"Claude wk", "Claude wk claude-subscription", "Claude wk 2"}},
        {{claude("Sonnet weekly"), claude("Sonnet 5h")}, {"Claude Sonnet wk", "Claude Sonnet wk 5h"}},
        {{chatgpt("Current session (5h)")}, {"OpenAI 5h"}},
        {{chatgpt("Codex - 5h session")}, {"OpenAI Codex 5h"}},
        {{chatgpt("Codex Spark (5h)")}, {"OpenAI Codex Spark 5h"}},
        {{chatgpt("GPT-5.3-Codex-Spark 5h")}, {"OpenAI Codex 5h"}},
        {{WidgetWindowDescriptor{"openai-api", "OpenAI API", "Codex 5h", none, std::nullopt}}, {"OpenAI API Codex 5h"}},
        {{claude("Usage limit")}, {"Claude usage-"}},
        {{claude("Extra usage")}, {"Claude extra"}},
        {{claude("·!·")}, {"Claude win"}},
        // with key or length the taxonomy names the window
        {{chatgpt("Codex", "codex", 604800)}, {"OpenAI Codex weekly"}},
        {{chatgpt("Codex", "codex")}, {"OpenAI Codex"}},
        {{chatgpt("GPT-5.3-Codex-Spark", "GPT-5.3-Codex-Spark")}, {"OpenAI Codex Spark"}},
        {{claude("claude", none, 7200)}, {"Claude"}},
        {{claude("Weekly · Sonnet", "seven_day_sonnet", 604800)}, {"Claude Sonnet weekly"}},
        {{}, {}},
    };
    // Comparing whole lists also fixes the order: each label stands at its window's position, and
    // an empty list gives an empty one.
    for (const auto& c : cases) EXPECT_EQ(fmt::shortLabels(c.windows), c.labels);
}

// A positive value gets at least 3 units so that it stays visible, but never more than the total:
// 100 × 0.01 is 1 and is raised to 3, while a total of 2 caps the fill at 2. A value of 2 is cut
// to the full width, yet an infinite one gives 0, like NaN.
TEST(WidgetProgressGeometry, FillWidth) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double total;
        double value;
        double width;
    } cases[] = {
        {100, 0.5, 50}, {100, 0.01, 3}, {100, 2, 100}, {2, 0.5, 2},     {100, 0, 0},
        {100, -1, 0},   {100, inf, 0},  {100, std::nan(""), 0},         {0, 0.5, 0},
        {-10, 0.5, 0},  {std::nan(""), 0.5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WidgetProgressGeometry::fillWidth(c.total, c.value), c.width) << c.total << " " << c.value;
    }
}

TEST(WidgetWindowDescriptor, MetricDescriptorAndEquality) {
    const WidgetWindowDescriptor window{"claude-subscription", "Claude", "Weekly · Sonnet", "seven_day_sonnet", 604800};
    // The two types order their fields differently: the window has name after slug and label
    // before key, the metric descriptor the reverse.
    EXPECT_EQ(window.metricDescriptor(),
              (ProviderMetricDescriptor{"Claude", "claude-subscription", "seven_day_sonnet", 604800, "Weekly · Sonnet"}));
    EXPECT_EQ(window.metricDescriptor().canonicalLabel(), "Claude Sonnet weekly");
    WidgetWindowDescriptor other = window;
    // Clearing just the key must change both equality and hash, even though label and length still
    // agree.
    other.windowKey = std::nullopt;
    EXPECT_NE(window, other);
    EXPECT_NE(window.hash(), other.hash());
}

}  // namespace
}  // namespace corvane
