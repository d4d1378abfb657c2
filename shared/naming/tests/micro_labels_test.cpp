/*
 * Runs tables of inputs and expected texts through the micro label functions and the provider
 * metric descriptor. A provider name, slug, window label, window key and length go in; a provider
 * code such as "CL" comes out, joined by "·" to a scope or length token when one is found. The
 * descriptor holds those five facts and derives its labels, accessibility text and hash from them.
 * The tests share no state, so their order does not matter.
 */
#include "shared/naming/MicroLabels.h"
#include "shared/naming/ProviderMetricDescriptor.h"
#include "shared/naming/tests/naming_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace corvane {
namespace {

using namespace WindowLabelTaxonomy;
using naming_test::none;

// Text without a letter or digit, such as blanks or a lone dash, falls back to "CV". Inner
// capitals alone do not decide a code: "OpenRouter" gives "OR" but "DeepSeek" gives "DE".
TEST(MicroLabels, ProviderCode) {
    const struct {
        std::string text;
        std::string code;
    } cases[] = {
        {"  ", "CV"},      {"OpenRouter", "OR"}, {"OpenAI", "OA"}, {"Claude", "CL"}, {"ChatGPT", "CX"},
        {"Corvane", "CV"}, {"Groq", "GR"},       {"42", "42"},     {"\u2014", "CV"}, {"DeepSeek", "DE"},
        {"v0", "V0"},      {" cowork ", "CW"},   {"é-x", "ÉX"},
    };
    for (const auto& c : cases) EXPECT_EQ(providerCode(c.text), c.code) << c.text;
}

// A scope wins over a length: "seven_day_sonnet" with 604800 gives "SN", not "wk". "weekly_scoped"
// names no scope itself, so the label's "Bonus pool" supplies "BO". With neither scope nor length
// the code stands alone.
TEST(MicroLabels, MicroLabelOfWindowFacts) {
    const struct {
        std::string name;
        std::string slug;
        std::string label;
        OptionalText key;
        OptionalSeconds seconds;
        std::string micro;
    } cases[] = {
        {"Claude", "claude-subscription", "Current session", "five_hour", 18000, "CL·5h"},
        {"Claude", "claude-subscription", "Weekly · Sonnet", "seven_day_sonnet", 604800, "CL·SN"},
        {"ChatGPT Plus", "chatgpt-subscription", "Codex", "codex", 604800, "CX·wk"},
        {"ChatGPT Plus", "chatgpt-subscription", "GPT-5.3-Codex-Spark", "GPT-5.3-Codex-Spark", none, "CX·SP"},
        {"Claude", "claude-subscription", "Extra", none, none, "CL"},
        {"Claude", "claude-subscription", "Weekly · Bonus pool", "weekly_scoped", none, "CL·BO"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(microLabel(c.name, c.slug, c.label, c.key, c.seconds), c.micro) << c.label;
    }
}

// The two-argument overload has just the stored text to read, and the length fills in when that
// text names no window: "Claude" with 604800 gives "CL·wk".
TEST(MicroLabels, MicroLabelOfStoredFullLabels) {
    const struct {
        std::string fullLabel;
        OptionalSeconds seconds;
        std::string micro;
    } cases[] = {
        {"Claude Sonnet weekly", none, "CL·SN"},
        {"Codex 5h", none, "CX·5h"},
        {"Claude", 604800, "CL·wk"},
        {"Claude", none, "CL"},
        {"Claude · Extra usage", none, "CL·Ext"},
        {"ChatGPT weekly", none, "CX·wk"},
        {"Claude day", none, "CL·1d"},
        {"", none, "CV"},
    };
    for (const auto& c : cases) EXPECT_EQ(microLabel(c.fullLabel, c.seconds), c.micro) << c.fullLabel;
}

TEST(MicroLabels, MicroWindowTokenOfLengths) {
    EXPECT_EQ(microWindowToken(18000), "5h");
    EXPECT_EQ(microWindowToken(2600000), "mo");
    EXPECT_EQ(microWindowToken(7200), none);
    EXPECT_EQ(microWindowToken(none), none);
    // Fractional lengths are rounded to whole seconds before the lookup, so 10799.5 becomes 10800
    // and reads "3h". NaN, infinity and 1e300 must be turned away before any conversion, since
    // casting a double outside the integer's range is undefined.
    const struct {
        std::optional<double> length;
        OptionalText token;
    } cases[] = {
        {17999.6, "5h"},
        {2678400.4, "mo"},
        {10799.5, "3h"},  // halves away from zero
        {0.0, none},
        {-18000.0, none},
        {std::nan(""), none},
        {std::numeric_limits<double>::infinity(), none},
        {1e300, none},
        {std::nullopt, none},
    };
    for (const auto& c : cases) EXPECT_EQ(microWindowTokenForWindowLength(c.length), c.token);
}

// A rewrite needs the whole text to be understood: "GP·SP" becomes "CX·sp", while "GP·xx" and
// "GP·5h·extra" come back unchanged.
TEST(MicroLabels, PresentationLabel) {
    const struct {
        std::string stored;
        std::string shown;
    } cases[] = {
        {"  ChatGPT  ", "Codex"},
        {"ChatGPT 5h", "Codex 5h"},
        {"ChatGPT · Codex weekly", "Codex weekly"},
        {"ChatGPT-weekly", "Codex weekly"},
        {"chatgpt codex-session", "Codex session"},
        {"ChatGPT Plus", "ChatGPT Plus"},
        {"ChatGPTPlus", "ChatGPTPlus"},
        {"GP", "CX"},
        {"GP·SP", "CX·sp"},
        {"gp 5h", "CX·5h"},
        {"GP.cx", "CX"},
        {"GP·xx", "GP·xx"},
        {"GP·5h·extra", "GP·5h·extra"},
        {"Claude 5h", "Claude 5h"},
        {" \n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(presentationLabel(c.stored), c.shown) << c.stored;
}

TEST(ProviderMetricDescriptor, LabelsComeFromTheFiveFacts) {
    const ProviderMetricDescriptor sonnet =
        descriptor("Claude Subscription", "claude-subscription", " Weekly · Sonnet ", "seven_day_sonnet", 604800);
    // The raw label keeps its outer spaces; providerDisclosure() trims them when it quotes the
    // label.
    EXPECT_EQ(sonnet.rawProviderLabel, " Weekly · Sonnet ");
    EXPECT_EQ(sonnet.providerWindowKey, "seven_day_sonnet");
    EXPECT_EQ(sonnet.scopeName(), "Sonnet");
    EXPECT_EQ(sonnet.cadenceName(), "weekly");
    EXPECT_EQ(sonnet.canonicalLabel(), "Claude Sonnet weekly");
    EXPECT_EQ(sonnet.compactLabel(), sonnet.canonicalLabel());
    EXPECT_EQ(sonnet.fullLabel(), sonnet.canonicalLabel());
    EXPECT_EQ(sonnet.microLabel(), "CL·SN");
    EXPECT_EQ(sonnet.accessibilityLabel(), "Claude, Weekly Sonnet limit.");
    EXPECT_EQ(sonnet.providerDisclosure(), "Provider label: \u201CWeekly · Sonnet\u201D.");

    // The aggregate takes key, length and then label, whereas descriptor() takes the label before
    // the key.
    const ProviderMetricDescriptor session{"Claude", "claude-subscription", "five_hour", 18000, "Current session"};
    EXPECT_EQ(session.accessibilityLabel(), "Claude, 5-hour session limit.");
    EXPECT_EQ((ProviderMetricDescriptor{"Claude", "c", none, none, " \t"}).providerDisclosure(),
              "Provider label unavailable.");
}

TEST(ProviderMetricDescriptor, EqualityAndHashFollowTheFields) {
    const ProviderMetricDescriptor a{"Claude", "claude-subscription", "seven_day", none, "Weekly"};
    ProviderMetricDescriptor b = a;
    b.limitWindowSeconds = 604800;
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; this pair shows that the length takes part in
    // it.
    EXPECT_NE(a.hash(), b.hash());
    EXPECT_EQ(a, descriptor("Claude", "claude-subscription", "Weekly", "seven_day", none));
    EXPECT_EQ(a.hash(), descriptor("Claude", "claude-subscription", "Weekly", "seven_day", none).hash());
    ProviderMetricDescriptor c = a;
    c.providerWindowKey = std::nullopt;
    // The second a is a duplicate, while b differs from it just by length and c just by key, so
    // three remain.
    const std::unordered_set<ProviderMetricDescriptor> set = {a, b, c, a};
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace corvane
