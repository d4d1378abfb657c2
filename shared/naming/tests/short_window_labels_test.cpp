// Short window labels: two windows of one provider that the short form
// alone would name alike are told apart by the word their own name carries;
// where none collide, the short form stands as it is; in English and Polish.
#include "shared/naming/ShortWindowLabels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/kit/VisualKit.h"
#include "shared/model/Localization.h"
#include "translations/Translations.h"

namespace corvane {
namespace {

using W = ShortWindowLabels::Window;

const W openAISession{"Current session (5h)", "primary", 18000};
const W openAIWeekly{"Weekly \u00b7 All models", "secondary", 604800};
const W spark5h{"Codex Spark (5h)", "codex_other", 18000};
const W sparkWeekly{"Codex Spark weekly", "codex_other", 604800};
const W codex5h{"Codex (5h)", "codex", 18000};
const W claudeSession{"Current session (5h)", "five_hour", 18000};
const W claudeWeekly{"Weekly \u00b7 All models", "seven_day", 604800};
const W sonnetWeekly{"Weekly \u00b7 Sonnet only", "seven_day_sonnet", 604800};
const W opusWeekly{"Weekly \u00b7 Opus", "seven_day_opus", 604800};

std::vector<std::string> labelsOf(const std::vector<W>& windows) {
    std::vector<std::string> out;
    for (const auto& w : windows) out.push_back(ShortWindowLabels::of(w, windows));
    return out;
}

TEST(ShortWindowLabelsTest, WindowsThatShortenAlikeKeepTheirOwnWord) {
    const struct {
        const char* name;
        std::vector<W> windows;
        std::vector<std::string> labels;
    } cases[] = {
        {"OpenAI's session beside Codex Spark's", {openAISession, spark5h}, {"5h", "Spark 5h"}},
        {"and both weekly windows", {spark5h, sparkWeekly, openAISession, openAIWeekly},
         {"Spark 5h", "Spark wk", "5h", "wk"}},
        {"the Codex family apart", {codex5h, spark5h, openAISession}, {"Codex 5h", "Spark 5h", "5h"}},
        {"Claude's weekly beside the Sonnet weekly", {claudeSession, claudeWeekly, sonnetWeekly},
         {"5h", "wk", "Sonnet wk"}},
        {"two scoped weeklies, none of all models", {sonnetWeekly, opusWeekly}, {"Sonnet wk", "Opus wk"}},
        // Nothing to tell them by: each keeps its provider's own name.
        {"two sessions without a scope", {openAISession, W{"Window (5h)", std::nullopt, std::nullopt}},
         {"Current session (5h)", "Window (5h)"}},
        // No two alike: the short form as it always was.
        {"no collision", {claudeSession, claudeWeekly}, {"5h", "wk"}},
        {"a scoped window alone in its length", {claudeSession, sonnetWeekly}, {"5h", "wk"}},
        {"a label the short form keeps", {W{"Opus", std::nullopt, std::nullopt}, claudeWeekly}, {"Opus", "wk"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelsOf(c.windows), c.labels) << c.name;
        // The plain rule, where nothing collides, is the design kit's.
        if (std::string(c.name) == "no collision")
            for (const auto& w : c.windows) EXPECT_EQ(ShortWindowLabels::of(w, c.windows), shortWindowLabel(w.rawLabel));
    }
    // A window is one of its provider's list or not; a window alone is never changed.
    EXPECT_EQ(ShortWindowLabels::of(spark5h, {}), "5h");
    EXPECT_EQ(ShortWindowLabels::of(spark5h, {spark5h}), "5h");
    EXPECT_EQ(ShortWindowLabels::of(spark5h, {openAISession}), "Spark 5h");
}

// The provider's record: every window of its state, the shown ones or not.
TEST(ShortWindowLabelsTest, AProvidersWindowsAreItsWholeState) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = "chatgpt-subscription";
    init.displayName = "OpenAI";
    for (const auto& w : {openAISession, spark5h, openAIWeekly}) {
        UsageState state;
        state.windowKey = w.windowKey;
        state.limitWindowSeconds = w.limitWindowSeconds;
        init.windowStates[w.rawLabel] = state;
    }
    const Provider openai(init);
    EXPECT_EQ(ShortWindowLabels::of(openai, spark5h.rawLabel), "Spark 5h");
    EXPECT_EQ(ShortWindowLabels::of(openai, openAISession.rawLabel), "5h");
    EXPECT_EQ(ShortWindowLabels::of(openai, openAIWeekly.rawLabel), "wk");
    // A window the record has no state for is still told from those it has.
    EXPECT_EQ(ShortWindowLabels::of(openai, "5h session"), "5h session");
    EXPECT_EQ(ShortWindowLabels::windowsOf(openai).size(), 3u);
}

// The word comes from the window's key and label, not from a text shown in
// one language: in Polish the windows read as in English, and a scoped key
// whose label names no scope ("Nie podano zakresu") lends no word.
TEST(ShortWindowLabelsTest, PolishReadsTheSameWords) {
    int argc = 1;
    char name[] = "shared_naming_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const W unnamed{"Weekly \u00b7 Scoped", "weekly_scoped", 604800};
    const std::vector<W> claude{claudeSession, claudeWeekly, sonnetWeekly};
    const std::vector<W> scoped{claudeWeekly, unnamed};
    const auto english = labelsOf(claude);
    const auto englishScoped = labelsOf(scoped);
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    EXPECT_EQ(QCoreApplication::translate("WindowLabelTaxonomy", "Scope not provided"),
              QStringLiteral("Nie podano zakresu"));
    EXPECT_EQ(labelsOf(claude), english);
    EXPECT_EQ(labelsOf({openAISession, spark5h}), (std::vector<std::string>{"5h", "Spark 5h"}));
    EXPECT_EQ(labelsOf(scoped), englishScoped);
    setPolishLanguageOverride(std::nullopt);
    EXPECT_EQ(englishScoped, (std::vector<std::string>{"Weekly \u00b7 All models", "Weekly \u00b7 Scoped"}));
}

}  // namespace
}  // namespace corvane
