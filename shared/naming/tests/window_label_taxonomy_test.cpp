/*
 * Checks the texts and identifiers built from a window's label, key and length in seconds. Scope
 * and cadence are worked out from those three, then put together as a short label, a longer
 * description or a subtitle, with the provider's name in front where asked. Two tests go further:
 * one compares the windows of a list with each other, and one expects an identifier that does not
 * follow the label.
 */
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/naming/tests/naming_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace WindowLabelTaxonomy;
using naming_test::none;

// One window as the naming functions take it. The tables fill it by position, so the order label,
// key, seconds must stay. An absent length leaves the cadence to be read from the key or the
// label.
struct Window {
    std::string label;
    OptionalText key;
    OptionalSeconds seconds;
};

// The display name is used first, without a trailing "Subscription". When that leaves nothing, as
// with " Subscription", the slug decides. A slug that is not recognised, here "xai-api" with no
// name, ends at the general fallback.
TEST(WindowLabelTaxonomy, ProviderLabel) {
    const struct {
        std::string name;
        std::string slug;
        std::string label;
    } cases[] = {
        {"Claude Subscription", "claude-subscription", "Claude"},
        // The subscription by its display name; the API account keeps its "API".
        {"OpenAI", "chatgpt-subscription", "OpenAI"},
        {"", "chatgpt-subscription", "OpenAI"},
        {"OpenAI API", "openai-api", "OpenAI API"},
        {"  ", "gemini-api", "Gemini API"},
        {" Subscription", "openai", "OpenAI"},
        {"", "xai-api", "Corvane"},
        {"Mistral API", "mistral-api", "Mistral API"},
    };
    for (const auto& c : cases) EXPECT_EQ(providerLabel(c.name, c.slug), c.label) << c.name;
}

// The short label is scope, then cadence, with either part left out when unknown: "Weekly ·
// Sonnet" over 604800 seconds becomes "Sonnet weekly", while a Codex Spark key without a length
// gives the scope alone. An "All models" part names no scope and is dropped.
TEST(WindowLabelTaxonomy, WindowLabel) {
    const struct {
        Window window;
        std::string label;
    } cases[] = {
        {{"Current session", "five_hour", 18000}, "5h"},
        {{"Weekly · Sonnet", "seven_day_sonnet", 604800}, "Sonnet weekly"},
        {{"five_hour", "five_hour", none}, "5h"},  // the key stays in use
        {{"GPT-5.3-Codex-Spark", "GPT-5.3-Codex-Spark", none}, "Codex Spark"},
        {{"Five Hour", "five_hour", none}, "Five Hour"},  // same folded form: the key is dropped
        {{"Extra · All models", none, none}, "Extra"},
        {{"Codex", "codex", 604800}, "Codex weekly"},
        {{"Weekly · Design", "weekly_scoped", none}, "Design weekly"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowLabel(c.window.label, c.window.key, c.window.seconds), c.label) << c.window.label;
    }
}

// The provider label goes in front of the short window label unless that would say the same thing
// twice. The comparison ignores case, so provider "Claude" with window "claude" stays "Claude". An
// empty window label also leaves just the provider.
TEST(WindowLabelTaxonomy, FullLabelNeverRepeatsTheProvider) {
    const struct {
        std::string name;
        std::string slug;
        Window window;
        std::string label;
    } cases[] = {
        {"OpenAI", "chatgpt-subscription", {"Current session (5h)", "primary", 18000}, "OpenAI 5h"},
        {"OpenAI", "chatgpt-subscription", {"Weekly · All models", "secondary", 604800}, "OpenAI weekly"},
        // "Codex" is a scope of the subscription's own, named as Claude's "Sonnet" is.
        {"OpenAI", "chatgpt-subscription", {"Codex", "codex", 604800}, "OpenAI Codex weekly"},
        {"OpenAI", "chatgpt-subscription", {"Codex Spark", "codex_other", 18000}, "OpenAI Codex Spark 5h"},
        {"Codex", "chatgpt-subscription", {"Codex", "codex", none}, "Codex"},
        {"OpenAI API", "openai-api", {"", none, none}, "OpenAI API"},
        {"Claude", "claude-subscription", {"claude", none, none}, "Claude"},
        {"Claude", "claude-subscription", {"Weekly · Sonnet", "seven_day_sonnet", 604800}, "Claude Sonnet weekly"},
        {"Claude", "claude-subscription", {"", none, none}, "Claude"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fullLabel(c.name, c.slug, c.window.label, c.window.key, c.window.seconds), c.label);
        // The short form must match the full form in every row, so a change to one needs the same
        // change in the other.
        EXPECT_EQ(shortLabel(c.name, c.slug, c.window.label, c.window.key, c.window.seconds), c.label);
    }
}

// These texts read cadence, scope, then "limit". Without a scope the middle part depends on the
// window: "all-model" for seven days, "session" for five hours, "usage" for a day. A label already
// ending in "limit" does not get the word twice, and "credits" turns singular before it.
TEST(WindowLabelTaxonomy, DescriptiveLabels) {
    const struct {
        Window window;
        std::string label;
    } cases[] = {
        {{"Weekly", "seven_day", 604800}, "Weekly all-model limit"},
        {{"Session", "five_hour", 18000}, "5-hour session limit"},
        {{"GPT-5.5 Thinking", "gpt5_thinking", none}, "GPT-5.5 Thinking limit"},
        {{"API credits", none, none}, "API credit limit"},
        {{"Credits", none, 2592000}, "Monthly API credit limit"},
        {{"Extra usage", none, none}, "Extra usage limit"},
        {{"Spend limit", none, none}, "Spend limit"},
        {{"", none, none}, "Usage limit"},
        {{"Weekly · Sonnet", "seven_day_sonnet", 604800}, "Weekly Sonnet limit"},
        {{"Codex", "codex", 18000}, "5-hour Codex limit"},
        {{"Cowork", "cowork", none}, "Usage Cowork limit"},
        {{"Secondary", "secondary", none}, "Weekly all-model limit"},
        {{"Daily", "daily", 86400}, "Daily usage limit"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(descriptiveWindowLabel(c.window.label, c.window.key, c.window.seconds), c.label) << c.window.label;
    }
    EXPECT_EQ(descriptiveFullLabel("Claude", "claude-subscription", "Weekly · Sonnet", "seven_day_sonnet", 604800),
              "Claude · Weekly Sonnet limit");
    EXPECT_EQ(cadenceTitle("x", none, 10800), "3-hour");
    // Two hours has no title of its own, and the label "x" offers no other cadence, so the result
    // is none.
    EXPECT_EQ(cadenceTitle("x", none, 7200), none);
}

// The length's title leads, and a known scope turns "usage window" into "model limit". At 7200
// seconds there is no title, so the short window label takes its place: "Five" with key
// "five_hour" gives "5h usage window".
TEST(WindowLabelTaxonomy, HumanSubtitle) {
    const struct {
        Window window;
        std::string subtitle;
    } cases[] = {
        {{"Weekly · Sonnet", "seven_day_sonnet", 604800}, "Weekly model limit"},
        {{"Weekly", "seven_day", 604800}, "7-day usage window"},
        {{"x", none, 2678400}, "Monthly usage window"},
        {{"Sonnet weekly", none, 10800}, "3-hour model limit"},
        {{"Weekly · Sonnet", "seven_day_sonnet", 7200}, "Sonnet weekly usage window"},
        {{"Five", "five_hour", 7200}, "5h usage window"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(humanSubtitle(c.window.label, c.window.key, c.window.seconds), c.subtitle) << c.window.label;
    }
}

// When short labels collide, a current key ranks above no key, and no key above a deprecated one.
// A single best window keeps the short label and the others fall back to their raw labels. If two
// share the best rank, both show raw labels, with their spaces and case untouched.
TEST(WindowLabelTaxonomy, DisambiguationKeepsTheBestKeyedLabel) {
    const struct {
        std::vector<WindowFacts> windows;
        // One label per window, in the order of the input.
        std::vector<std::string> labels;
    } cases[] = {
        // current key over deprecated key
        {{{"Weekly · Sonnet", "seven_day_sonnet", 604800}, {"Sonnet (old)", "weekly_sonnet", 604800}},
         {"Sonnet weekly", "Sonnet (old)"}},
        // a shared best rank: both raw labels
        {{{"Weekly · Sonnet", "seven_day_sonnet", 604800}, {"Sonnet only", "seven_day_sonnet", none}},
         {"Weekly · Sonnet", "Sonnet only"}},
        // no key beats a deprecated key
        {{{"Sonnet weekly", none, none}, {"Old sonnet", "weekly_sonnet", none}},
         {"Sonnet weekly", "Old sonnet"}},
        // labels compare trimmed and ignoring case
        {{{"Extra", none, none}, {" extra ", none, none}}, {"Extra", " extra "}},
        // no collisions: unchanged
        {{{"Current session", "five_hour", 18000}, {"Weekly", "seven_day", 604800}}, {"5h", "weekly"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(disambiguatedWindowLabels(c.windows), c.labels);
}

// The kind comes from the resolved key and the length. Codex keys add the cadence, so "codex" over
// 604800 seconds is "codex-weekly", whereas a model key such as "weekly_sonnet" gives
// "model-sonnet" without any length. 2600000 seconds lies between 30 and 31 days and counts as
// monthly.
TEST(WindowLabelTaxonomy, StableKind) {
    const struct {
        Window window;
        // None when no kind fits. A matching length is not enough: "seven_day_design_extra" lasts
        // a week and still has none.
        OptionalText kind;
    } cases[] = {
        {{"any", "five_hour", 18000}, "session-5h"},
        {{"any", "weekly_sonnet", none}, "model-sonnet"},
        {{"any", "GPT-5.3-Codex-Spark", none}, none},  // folds to gpt_5_3_codex_spark: no model key
        {{"any", "codex_other", none}, "model-codex-spark"},
        {{"any", "seven_day_design_extra", 604800}, none},
        {{"any", "codex", 604800}, "codex-weekly"},
        {{"any", "codex_primary_window", 18000}, "codex-session-5h"},
        {{"any", none, 3600}, none},
        {{"any", none, 2600000}, "monthly"},
        {{"any", "primary", 86400}, "daily"},
        {{"any", none, none}, none},
    };
    for (const auto& c : cases) {
        // The label is "any" in each row, so the key is what tells a failed row apart.
        EXPECT_EQ(stableKind(c.window.label, c.window.key, c.window.seconds), c.kind)
            << c.window.key.value_or("<none>");
    }
}

}  // namespace
}  // namespace corvane
