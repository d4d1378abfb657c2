// The widget's configuration: defaults, the tap link table, the clamps of
// its lists, and the stored JSON form (unknown raw values read as defaults,
// window ids read back as entities, a plain instance name for the file).
#include "shared/widgetmodel/WidgetDisplayIntent.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shared/snapshot/SpendSnapshot.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

using O = WidgetProviderOption;

TEST(WidgetDisplayIntent, NewIntentHoldsTheDefaults) {
    const WidgetDisplayIntent intent;
    EXPECT_EQ(intent.mode, WidgetDisplayMode::customWindows);
    EXPECT_EQ(intent.style, WidgetStyle::rows);
    EXPECT_EQ(intent.openOnTap, WidgetTapDestination::overview);
    // One failure here can come from any of the five optionals; the check passes only when all are
    // empty.
    EXPECT_FALSE(intent.tapProvider || intent.providerSlug || intent.windowLabel || intent.multiProviders ||
                 intent.customWindows);
    EXPECT_EQ(intent.multiMetric, WidgetMultiMetric::automatic);
    EXPECT_EQ(intent.colorTheme, WidgetColorTheme::automatic);
    EXPECT_EQ(intent.amountStyle, WidgetAmountStyle::dollarAndPercent);
    EXPECT_EQ(intent.density, WidgetDensity::relaxed);
    EXPECT_TRUE(intent.showTopProviders);
    EXPECT_FALSE(intent.showRefreshTime);
    EXPECT_EQ(intent.tapURL().toString(), "corvane://open?screen=overview");
    EXPECT_EQ(intent.resolvedStyle(), WidgetStylePresentation::rows);
    // An unset list reads as empty, so callers needn't test the optional first.
    EXPECT_TRUE(intent.effectiveMultiProviders().empty());
    EXPECT_TRUE(intent.effectiveCustomWindows().empty());
    EXPECT_EQ(WidgetDisplayIntent::parameters().size(), 14u);
    // Parameters are looked up by position, so inserting or moving one before index 8 breaks this
    // check as well as the count.
    EXPECT_STREQ(WidgetDisplayIntent::parameters().at(8).title, "Custom windows");
    EXPECT_EQ(WidgetDisplayIntent::parameterSummary().parameters,
              (std::vector<std::string>{"colorTheme", "openOnTap", "tapProvider"}));
}

TEST(WidgetDisplayIntent, TapLinks) {
    struct Case {
        WidgetTapDestination destination;
        std::optional<O> provider;
        const char* link;
    };
    using D = WidgetTapDestination;
    // Only the provider destination looks at the picked provider; overview and providers ignore
    // it. With no provider picked, the link falls back to the provider list. Slugs can't be
    // derived from the enumerator names: claude becomes claude-subscription and anthropic becomes
    // anthropic-api.
    const Case cases[] = {
        {D::overview, O::claude, "corvane://open?screen=overview"},
        {D::providers, O::claude, "corvane://open?screen=providers"},
        {D::customizeWindows, std::nullopt, "corvane://open?screen=customize"},
        {D::provider, std::nullopt, "corvane://open?screen=providers"},
        {D::provider, O::claude, "corvane://open?screen=provider&slug=claude-subscription&detail=1"},
        {D::provider, O::openrouterApi, "corvane://open?screen=provider&slug=openrouter-api&detail=1"},
        {D::provider, O::anthropic, "corvane://open?screen=provider&slug=anthropic-api&detail=1"},
    };
    for (const auto& c : cases) {
        // A fresh intent for each case keeps one case's provider from leaking into the next.
        WidgetDisplayIntent intent;
        intent.openOnTap = c.destination;
        intent.tapProvider = c.provider;
        EXPECT_EQ(intent.tapURL().toString(), c.link) << int(c.destination);
        EXPECT_EQ(intent.tapURL().scheme(), "corvane");
    }
}

TEST(WidgetDisplayIntent, ListsAreClampedWhenRead) {
    WidgetDisplayIntent intent;
    // Claude appears twice, but six distinct providers remain, so the limit of five applies
    // whether or not repeats are removed.
    intent.multiProviders = std::vector{O::claude, O::chatgpt, O::openaiApi, O::anthropicApi, O::geminiApi,
                                        O::openrouterApi, O::claude};
    EXPECT_EQ(intent.effectiveMultiProviders().size(), 5u);
    std::vector<WindowOptionEntity> eight;
    // Each id gets its own number, so the cut from eight to six comes from the limit and not from
    // equal ids.
    for (int i = 0; i < 8; ++i) eight.push_back(WindowOptionEntity::make("p", "P", "w", "p|" + std::to_string(i)));
    intent.customWindows = eight;
    EXPECT_EQ(intent.effectiveCustomWindows().size(), 6u);
    EXPECT_EQ(intent.multiProviders->size(), 7u);  // the stored value itself is left as picked
}

TEST(WidgetDisplayIntent, StoredFormRoundTripsAndUnknownValuesReadAsDefaults) {
    const SpendSnapshot none = SpendSnapshot::fallback();
    WidgetDisplayIntent intent;
    intent.mode = WidgetDisplayMode::topProvider;
    intent.style = WidgetStyle::gauge;
    intent.openOnTap = WidgetTapDestination::provider;
    intent.tapProvider = O::openai;
    intent.windowLabel = WidgetWindowOption::allModels;
    intent.multiProviders = std::vector{O::chatgpt};
    // One window comes from the catalogue and one is built from its bare id, so reading back has
    // to rebuild both kinds equal to the originals.
    intent.customWindows = std::vector{WindowOptionEntity::defaultCatalog().at(1),
                                       WindowOptionEntity::fallback("gemini-subscription|weekly")};
    intent.showRefreshTime = true;
    EXPECT_EQ(WidgetDisplayIntent::fromJson(intent.toJson(), none), intent);
    // Windows are stored as ids alone. Names and labels aren't written, so the equality above
    // depends on restoring them from the id.
    EXPECT_EQ(intent.toJson()["customWindows"],
              nlohmann::json::array({"claude-subscription|weekly-all", "gemini-subscription|weekly"}));

    // Each value is wrong in its own way: unexpected case, wrong type, unknown name. None may
    // throw or spoil its neighbours. In nlohmann::json a braced list becomes an object only if
    // every element is a pair starting with a string, so the inner lists here stay arrays.
    const auto odd = WidgetDisplayIntent::fromJson(
        nlohmann::json{{"mode", "Custom_Windows"}, {"style", 3}, {"tapProvider", "nobody"},
                       {"multiProviders", {"openai", "nobody", 7}}, {"showTopProviders", "no"},
                       {"customWindows", {"no-bar", ""}}},
        none);
    EXPECT_EQ(odd.mode, WidgetDisplayMode::customWindows);
    EXPECT_EQ(odd.style, WidgetStyle::rows);
    EXPECT_EQ(odd.tapProvider, std::nullopt);
    // Bad list entries are dropped one by one; the unknown name and the number go, and openai
    // stays.
    EXPECT_EQ(odd.multiProviders, std::vector{O::openai});
    EXPECT_TRUE(odd.showTopProviders);
    ASSERT_TRUE(odd.customWindows);
    EXPECT_EQ(odd.customWindows->at(0).providerName, "Corvane");
    EXPECT_EQ(odd.customWindows->at(1).windowLabel, "Window");
    // A root that isn't an object gives a default intent instead of an error.
    EXPECT_EQ(WidgetDisplayIntent::fromJson(nlohmann::json::array(), none), WidgetDisplayIntent{});
}

class WidgetDisplayIntentFileTest : public testing::IsolatedStorageTest {};

TEST_F(WidgetDisplayIntentFileTest, SavedAtomicallyUnderAPlainInstanceName) {
    const auto folder = makeTempDir("widgets");
    const auto none = SpendSnapshot::fallback();
    const auto file = WidgetDisplayIntent::fileFor(folder, "instance-1");
    // fileFor returns an optional, which is dereferenced from here on, so the test must stop if
    // the name was refused.
    ASSERT_TRUE(file);
    EXPECT_EQ(WidgetDisplayIntent::load(*file, none), WidgetDisplayIntent{});  // missing file
    WidgetDisplayIntent intent;
    intent.colorTheme = WidgetColorTheme::monochrome;
    ASSERT_TRUE(intent.save(*file));
    EXPECT_EQ(WidgetDisplayIntent::load(*file, none), intent);
    // Masking with perms::all leaves just the nine read, write and execute bits. The result must
    // be 0600: the owner reads and writes, group and others get nothing.
    EXPECT_EQ(std::filesystem::status(*file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The temporary stream truncates the file and closes at the end of this statement, so the
    // broken text is on disk before the next load.
    std::ofstream(*file) << "{ not json";
    // Unparsable content loads as defaults, the same as a missing file; the monochrome theme saved
    // earlier is gone.
    EXPECT_EQ(WidgetDisplayIntent::load(*file, none), WidgetDisplayIntent{});
    // A refused name yields no path at all. Separators and parent steps such as "../x" would
    // otherwise lead away from a plain file directly in the folder; a leading dot and a space are
    // refused too.
    for (const char* bad : {"", "../x", ".hidden", "a/b", "a b"})
        EXPECT_EQ(WidgetDisplayIntent::fileFor(folder, bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace corvane
