/*
 * Checks how a raw window key is folded, then resolved to its current name, and how scope, cadence
 * and model key are read from keys and labels. Tables hold one input and its expected results per
 * row, and a failure prints that row's key or label. The last test differs: it needs a Qt
 * application object, because it swaps the translation behind one of the returned texts.
 */
#include "shared/naming/WindowKeyVocabulary.h"
#include "shared/naming/tests/naming_test_support.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace WindowLabelTaxonomy;
using naming_test::none;

// Folding trims, lowercases and turns each run of spaces, hyphens, dots or underscores into one
// underscore, with none left at the ends. So "a-.-b" gives "a_b". Resolving then swaps a
// deprecated alias for its current key: "Weekly-Design" folds to "weekly_design" and resolves to
// "seven_day_omelette".
TEST(WindowKeyVocabulary, FoldingAndResolution) {
    const struct {
        OptionalText key;
        std::string folded;
        std::string resolved;
        // True in just those rows where resolving changes the folded key. Plain "weekly" is no
        // alias, so it stays as it is.
        bool deprecated;
    } cases[] = {
        {none, "", "", false},
        {"  ", "", "", false},
        {"Weekly Sonnet", "weekly_sonnet", "seven_day_sonnet", true},
        {"a-.-b", "a_b", "a_b", false},
        {"seven_day.", "seven_day", "seven_day", false},
        {" Seven-Day.Sonnet ", "seven_day_sonnet", "seven_day_sonnet", false},
        {"__weekly__", "weekly", "weekly", false},
        {"Weekly-Design", "weekly_design", "seven_day_omelette", true},
        {"weekly_design", "weekly_design", "seven_day_omelette", true},
        {"weekly_all", "weekly_all", "seven_day", true},
        {"WEEKLY_OAUTH_APPS", "weekly_oauth_apps", "seven_day_oauth_apps", true},
    };
    for (const auto& c : cases) {
        // Keeps a missing key apart from a blank one in the failure text, though both fold to "".
        const std::string label = c.key.value_or("<none>");
        EXPECT_EQ(canonicalWindowKey(c.key), c.folded) << label;
        EXPECT_EQ(resolvedWindowKey(c.key), c.resolved) << label;
        EXPECT_EQ(isDeprecatedWindowKeyAlias(c.key), c.deprecated) << label;
    }
}

// A cadence prefix is taken off and the rest made readable: "five_hour_foo_bar" leaves "foo_bar",
// shown as "Foo bar". Known names match inside longer keys too, and the more specific one wins, so
// "x_codex_spark_y" is "Codex Spark" and not "Codex". With nothing left after the prefix, as in
// "seven_day_", there is no scope.
TEST(WindowKeyVocabulary, ModelScopeOfKeys) {
    const struct {
        std::string key;
        OptionalText scope;
    } cases[] = {
        {"seven_day_all", none},       {"daily_all", none},
        {"weekly_scoped", none},       {"five_hour", none},
        {"codex", "Codex"},            {"codex_other", "Codex Spark"},
        {"codexy", "Codex"},           {"x_codex_spark_y", "Codex Spark"},
        {"seven_day_api_credit", "API credits"},
        {"seven_day_sonnet", "Sonnet"}, {"seven_day_omelette", "Design"},
        {"seven_day_gpt_reserve", "GPT reserve"},
        {"five_hour_foo_bar", "Foo bar"}, {"seven_day_oauth_apps", "OAuth apps"},
        {"gpt5_thinking", "GPT-5.5 Thinking"}, {"extra_usage_pool", "Extra usage pool"},
        {"seven_day_", none},          {"", none},
    };
    for (const auto& c : cases) EXPECT_EQ(modelScopeName(c.key), c.scope) << c.key;
    EXPECT_EQ(scopeDisplayName("___"), none);
    EXPECT_EQ(scopeDisplayName("all_models"), none);
}

// The label is consulted when the key is missing or is "weekly_scoped". For the latter, the label
// must read as weekly followed by a model, so "Monthly · Design" yields the placeholder text and
// not "Design".
TEST(WindowKeyVocabulary, ScopeOfWindows) {
    const struct {
        std::string label;
        OptionalText key;
        OptionalText scope;
    } cases[] = {
        {"Weekly · Design", "weekly_scoped", "Design"},
        {"·Weekly · Design", "weekly_scoped", "Design"},
        {"Weekly · All models", "weekly_scoped", "Scope not provided"},
        {"Weekly · Scoped", "weekly_scoped", "Scope not provided"},
        {"Weekly", "weekly_scoped", "Scope not provided"},
        {"Monthly · Design", "weekly_scoped", "Scope not provided"},
        {"anything", "weekly_all", none},
        {"Sonnet", "Weekly-All", none},
        {"Sonnet only", none, "Sonnet"},
        {"Codex · Spark", none, "Codex Spark"},
        {"GPT_Reserve", none, "GPT reserve"},
        {"Omelette", none, "Design"},
        {"", none, none},
        {"x", "weekly_sonnet", "Sonnet"},
        {"x", "codex_bonus", "Codex"},
        {"Sonnet", "five_hour", none},  // a key wins over the label's words
    };
    for (const auto& c : cases) EXPECT_EQ(scopeName(c.label, c.key), c.scope) << c.label;
}

// A known length decides first: 10800 seconds is 3 hours, so a "Weekly" label still gives "3h".
// Monthly reaches up to 31 days, 2678400 seconds; one second more matches no cadence, and the key
// is asked next.
TEST(WindowKeyVocabulary, CadenceByLengthThenKeyThenLabel) {
    const struct {
        std::string label;
        OptionalText key;
        OptionalSeconds seconds;
        OptionalText cadence;
    } cases[] = {
        {"", none, 2592000, "monthly"},
        {"", none, 2678400, "monthly"},
        {"", none, 2678401, none},
        {"", "seven_day", 2678401, "weekly"},
        {"5-hour limit", none, none, "5h"},
        {"Weekly monthly", none, none, "weekly"},
        {"Current session", none, none, "5h"},
        {"Today", none, none, "daily"},
        {"3 h", none, none, "3h"},
        {"Weekly", "five_hour_extra", none, "5h"},
        {"x", "weekly_opus", none, "weekly"},
        {"Weekly", none, 10800, "3h"},
        {"Other", "primary", none, none},
    };
    for (const auto& c : cases) EXPECT_EQ(cadenceToken(c.label, c.key, c.seconds), c.cadence) << c.label;
}

// The model key lookup does not resolve aliases itself, so callers must pass a resolved key or get
// none.
TEST(WindowKeyVocabulary, ModelKeysNeedResolvedKeys) {
    EXPECT_EQ(canonicalModelKey("weekly_sonnet"), none);
    EXPECT_EQ(canonicalModelKey("seven_day_sonnet"), "model-sonnet");
    EXPECT_EQ(canonicalModelKey("codex_other"), "model-codex-spark");
    EXPECT_EQ(canonicalModelKey(""), none);
    EXPECT_TRUE(hasModelScopePrefix("seven_day_sonnet"));
    EXPECT_TRUE(hasModelScopePrefix("weekly_x"));
    // A bare cadence has no scope part after it, so the prefix test fails.
    EXPECT_FALSE(hasModelScopePrefix("seven_day"));
    EXPECT_FALSE(hasModelScopePrefix("primary"));
}

// Answers the one looked-up text, as a loaded Polish table would.
class PolishScopeTable : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QLatin1String(context) == QLatin1String("WindowLabelTaxonomy") &&
            QLatin1String(source) == QLatin1String("Scope not provided")) {
            return QStringLiteral("Nie podano zakresu");
        }
        // A null string tells Qt that this translator has no entry, so the lookup moves on and
        // ends at the source text.
        return {};
    }
    // The base class reports empty while no file is loaded, and installTranslator would then
    // return false and stop the test.
    bool isEmpty() const override { return false; }
};

TEST(WindowKeyVocabulary, ScopeNotProvidedIsLookedUp) {
    int argc = 1;
    char name[] = "naming";
    char* argv[] = {name, nullptr};
    // The application keeps references to argc and argv, so both are locals that outlive it. It
    // must exist before a translator can be installed.
    QCoreApplication app(argc, argv);
    PolishScopeTable table;
    ASSERT_TRUE(QCoreApplication::installTranslator(&table));
    EXPECT_EQ(scopeName("Weekly", "weekly_scoped"), "Nie podano zakresu");
    QCoreApplication::removeTranslator(&table);
    // The same call gives English again, which shows the text is looked up on each call and not
    // cached.
    EXPECT_EQ(scopeName("Weekly", "weekly_scoped"), "Scope not provided");
}

}  // namespace
}  // namespace corvane
