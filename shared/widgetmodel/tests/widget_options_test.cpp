// The widget's option types (raw values, titles, offered cases, clamps), the
// window entity and the editor's look-ups, and the snapshot's window records
// with their identifiers.
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/widgetmodel/SnapshotWindowRecords.h"
#include "shared/widgetmodel/WidgetOptions.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using W = SpendSnapshot::SnapshotWindow;
using SnapProvider = SpendSnapshot::SnapshotProvider;

// Checks one enumeration in both directions: each listed case becomes its raw string and must come
// back as the same case, and near misses of that string must give nullopt. The raw string is
// streamed into the failure text because the loop would otherwise not say which case broke.
template <class E>
void expectRawValuesRoundTrip() {
    const auto cases = widget_option::allCases<E>();
    // An empty case list would let the loop below pass without checking anything.
    ASSERT_FALSE(cases.empty());
    for (E value : cases) {
        const std::string raw = widget_option::rawValue(value);
        EXPECT_EQ(widget_option::fromRawValue<E>(raw), value) << raw;
        EXPECT_FALSE(widget_option::title(value).empty()) << raw;
        // Exact match only: other letter case and outer blanks give nothing.
        const std::string upper = QString::fromStdString(raw).toUpper().toStdString();
        // A raw value without lower-case letters equals its upper-case form, and looking that up
        // rightly finds the case, so it is left out here.
        if (upper != raw) {
            EXPECT_EQ(widget_option::fromRawValue<E>(upper), std::nullopt) << upper;
        }
        EXPECT_EQ(widget_option::fromRawValue<E>(" " + raw), std::nullopt) << raw;
        EXPECT_EQ(widget_option::fromRawValue<E>(raw + " "), std::nullopt) << raw;
    }
    EXPECT_EQ(widget_option::fromRawValue<E>(""), std::nullopt);
}

TEST(WidgetOptions, EveryEnumerationRoundTripsItsRawValuesExactly) {
    expectRawValuesRoundTrip<WidgetStyle>();
    expectRawValuesRoundTrip<WidgetTapDestination>();
    expectRawValuesRoundTrip<WidgetDisplayMode>();
    expectRawValuesRoundTrip<WidgetMultiMetric>();
    expectRawValuesRoundTrip<WidgetColorTheme>();
    expectRawValuesRoundTrip<WidgetAmountStyle>();
    expectRawValuesRoundTrip<WidgetDensity>();
    expectRawValuesRoundTrip<WidgetProviderOption>();
    expectRawValuesRoundTrip<WidgetWindowOption>();
    // The round trip walks just what allCases lists, so a case left out of that list would go
    // unnoticed there; the fixed counts catch it. Adding a case means raising its number here.
    EXPECT_EQ(widget_option::allCases<WidgetDisplayMode>().size(), 11u);
    EXPECT_EQ(widget_option::allCases<WidgetProviderOption>().size(), 32u);
    EXPECT_EQ(widget_option::allCases<WidgetWindowOption>().size(), 9u);
    EXPECT_EQ(widget_option::typeTitle<WidgetDisplayMode>(), "Shows");
    // Raw value, enumerator and title are three separate strings: "auto" belongs to automatic,
    // "monthly_price" to monthlyPriceUSD, and accent is shown as "Teal". Renaming an enumerator
    // must not change the raw string.
    EXPECT_EQ(widget_option::fromRawValue<WidgetColorTheme>("auto"), WidgetColorTheme::automatic);
    EXPECT_EQ(widget_option::title(WidgetColorTheme::accent), "Teal");
    EXPECT_EQ(widget_option::rawValue(WidgetMultiMetric::monthlyPriceUSD), "monthly_price");
    EXPECT_EQ(presentation(WidgetStyle::gauge), WidgetStylePresentation::gauge);
}

// Older raw values keep their own enumerators when decoded; resolvedMode is the separate step that
// maps them to a mode still offered. Code that acts on a decoded mode without that step would meet
// the older case.
TEST(WidgetOptions, OlderDisplayModesDecodeAndResolveToTheTwoOfferedOnes) {
    namespace m = widget_display_mode;
    const auto top = widget_option::fromRawValue<WidgetDisplayMode>("top_provider");
    ASSERT_EQ(top, WidgetDisplayMode::topProvider);
    EXPECT_EQ(widget_option::title(*top), "Budget/Costs");
    EXPECT_EQ(m::resolvedMode(*top), WidgetDisplayMode::budgetTotal);
    const auto recent = widget_option::fromRawValue<WidgetDisplayMode>("most_recent_change");
    EXPECT_EQ(widget_option::title(*recent), "Windows");
    EXPECT_EQ(m::resolvedMode(*recent), WidgetDisplayMode::customWindows);
    std::vector<std::string> offered;
    for (auto mode : WidgetDisplayModeOptionsProvider::results()) offered.push_back(widget_option::title(mode));
    EXPECT_EQ(offered, (std::vector<std::string>{"Windows", "Budget/Costs"}));
    // An older mode carries the title of the mode it resolves to, so a widget set up with
    // "top_provider" reads "Budget/Costs", a name the picker also offers.
    for (auto mode : widget_option::allCases<WidgetDisplayMode>())
        EXPECT_EQ(widget_option::title(mode), widget_option::title(m::resolvedMode(mode)));
}

TEST(WidgetOptions, ProviderPickerOffersSixAndOlderSlugsNameTheirApiAccounts) {
    namespace p = widget_provider_option;
    std::vector<std::string> offered;
    for (auto option : WidgetProviderOptionsProvider::results()) offered.push_back(widget_option::title(option));
    // The ChatGPT subscription by its provider name, as Providers shows it.
    EXPECT_EQ(offered, (std::vector<std::string>{"Claude", "OpenAI", "OpenAI API", "Anthropic API", "Gemini API",
                                                 "OpenRouter API"}));
    // The bare slug "openai" still decodes to a case of its own, with a title marking it as
    // legacy, and widgetSlug then leads it to "openai-api". The case and the slug it stands for
    // therefore differ.
    const auto legacy = widget_option::fromRawValue<WidgetProviderOption>("openai");
    ASSERT_EQ(legacy, WidgetProviderOption::openai);
    EXPECT_EQ(widget_option::title(*legacy), "OpenAI (legacy, soon)");
    EXPECT_EQ(p::widgetSlug(*legacy), "openai-api");
    EXPECT_EQ(p::widgetSlug(WidgetProviderOption::gemini), "gemini-api");
    EXPECT_EQ(p::widgetSlug(WidgetProviderOption::claude), "claude-subscription");

    using E = WidgetProviderOption;
    EXPECT_TRUE(p::clampedSelection(std::nullopt).empty());
    // Three picks shrink to one: the older openai does not remain beside openaiApi, and grokSub is
    // dropped.
    EXPECT_EQ(p::clampedSelection(std::vector{E::openai, E::openaiApi, E::grokSub}), (std::vector{E::openaiApi}));
    // Clamping the selectable cases leaves five in their order; OpenRouter API, sixth in the
    // picker, is not among them.
    EXPECT_EQ(p::clampedSelection(p::selectableCases()),
              (std::vector{E::claude, E::chatgpt, E::openaiApi, E::anthropicApi, E::geminiApi}));
}

// These raw values are display labels, so the middle dot (U+00B7) is part of the stored text: the
// same words with a hyphen decode to nothing. The title is a separate string and can be reworded
// without touching the raw value.
TEST(WidgetOptions, WindowOptionRawValuesAreLabelsWithTheMiddleDot) {
    const auto all = widget_option::fromRawValue<WidgetWindowOption>("Weekly \u00B7 All models");
    ASSERT_EQ(all, WidgetWindowOption::allModels);
    EXPECT_EQ(widget_option::title(*all), "All models week");
    EXPECT_EQ(widget_option::fromRawValue<WidgetWindowOption>("Weekly - All models"), std::nullopt);
}

TEST(WindowOptionEntity, CatalogueClampsAndEntitiesFromAnIdentifierAlone) {
    const auto catalogue = WindowOptionEntity::defaultCatalog();
    std::vector<std::string> ids;
    for (const auto& e : catalogue) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"claude-subscription|session-5h", "claude-subscription|weekly-all",
                                             "claude-subscription|weekly-sonnet",
                                             "chatgpt-subscription|codex-session-5h",
                                             "chatgpt-subscription|codex-weekly"}));
    // This label has a hyphen where the raw value of WidgetWindowOption::allModels has a middle
    // dot, so one cannot be looked up as the other.
    EXPECT_EQ(catalogue.at(1).windowLabel, "Weekly - All models");
    EXPECT_EQ(catalogue.at(4).providerName, "OpenAI");
    EXPECT_EQ(catalogue, WindowOptionEntity::defaultCatalog());

    std::vector<WindowOptionEntity> eight;
    // The eight entities differ in their id alone, p|w0 to p|w7, so the limit of six must end at
    // p|w5.
    for (int i = 0; i < 8; ++i) eight.push_back(WindowOptionEntity::make("p", "P", "w", "p|w" + std::to_string(i)));
    auto clamped = WindowOptionEntity::clampedSelection(eight);
    ASSERT_EQ(clamped.size(), 6u);
    EXPECT_EQ(clamped.back().id, "p|w5");
    // The list now starts with an empty id, then p|w0 twice. The clamp skips the first and keeps
    // one p|w0, which puts p|w1 second. The braces copy eight.front() before the insertion moves
    // any element.
    eight.insert(eight.begin(), {WindowOptionEntity::make("p", "P", "w", ""), eight.front()});
    EXPECT_EQ(WindowOptionEntity::clampedSelection(eight).front().id, "p|w0");
    EXPECT_EQ(WindowOptionEntity::clampedSelection(eight).at(1).id, "p|w1");
    EXPECT_TRUE(WindowOptionEntity::clampedSelection(std::nullopt).empty());

    // Fallback snapshot: the catalogue stands in; unknown ids still get an entity each.
    const SpendSnapshot none = SpendSnapshot::fallback();
    EXPECT_EQ(WindowOptionEntityQuery::suggestedEntities(none), catalogue);
    EXPECT_EQ(WindowOptionEntityQuery::entitiesMatching("", none), catalogue);
    // Look-up by id answers position by position: an unknown, an empty and a repeated id each keep
    // their place, so five ids give five entities. Contrast clampedSelection, which drops empty
    // and repeated ids.
    const auto found = WindowOptionEntityQuery::entities({"Corvane-ish", "", "gemini-subscription|weekly",
                                                          "gemini-subscription|weekly", ids.at(0)},
                                                         none);
    ASSERT_EQ(found.size(), 5u);
    // An id without "|" cannot be split, so the whole text becomes the window label, the slug
    // stays empty and the provider name falls back to "Corvane".
    EXPECT_EQ(found[0].providerName, "Corvane");
    EXPECT_EQ(found[0].windowLabel, "Corvane-ish");
    EXPECT_EQ(found[0].providerSlug, "");
    EXPECT_EQ(found[1].windowLabel, "Window");
    // With a "|" the part before it is the provider slug and the part after it feeds the label
    // fallback, yet windowKey stays unset for an id the catalogue does not know.
    EXPECT_EQ(found[2].providerSlug, "gemini-subscription");
    EXPECT_EQ(found[2].providerName, WidgetWindowLabelFormatter::providerNameFallback("gemini-subscription"));
    EXPECT_EQ(found[2].windowLabel, WidgetWindowLabelFormatter::fallbackWindowLabel("weekly"));
    EXPECT_EQ(found[2].windowKey, std::nullopt);
    EXPECT_EQ(found[3], found[2]);
    EXPECT_EQ(found[4], catalogue.at(0));
}

// writtenAt is the current time, while change times come from changedAt alone; a window without an
// entry there must not borrow writtenAt.
SpendSnapshot snapshotOf(std::vector<SnapProvider> providers, std::map<std::string, Date> changedAt = {}) {
    return SpendSnapshot({.writtenAt = dateNow(), .providers = std::move(providers), .usageChangedAt = std::move(changedAt)});
}

// The display name is made to differ from the slug, so a record that showed the slug as its
// provider name would fail.
SnapProvider snapshotProvider(const std::string& slug, std::vector<W> windows, bool active = true) {
    return SnapProvider({.slug = slug, .displayName = slug + " name", .kind = "subscription", .isActive = active,
              .windows = std::move(windows)});
}

TEST(SnapshotWindowRecords, IdentifiersAreUniqueAndStable) {
    // A fixed base time, with one and two seconds added below, tells from the result which key a
    // change time was found under.
    const Date changed = dateFromSecondsSince1970(1'800'000'000);
    const auto weekly = [](const std::string& label) {
        return W({.label = label, .percent = 0.3, .limitWindowSeconds = 604800});
    };
    const auto snapshot = snapshotOf(
        {snapshotProvider("off", {weekly("Weekly")}, /*active=*/false),
         snapshotProvider("p", {weekly("Weekly"), weekly("Weekly"), weekly("Weekly"), weekly("Weekly Opus"), weekly("···")}),
         snapshotProvider("q", {W({.label = "Session", .percent = 0.5, .usageTruthStableWindowID = "truth/q/session"}),
                                W({.label = "Current session (5h)", .percent = 0.1, .limitWindowSeconds = 18000})})},
        {{"truth/q/session", changed}, {"q|Current session (5h)", changed + 1s}, {"q|session-5h", changed + 2s}});
    const auto records = SnapshotWindowRecords::windowRecords(snapshot);
    std::vector<std::string> ids;
    for (const auto& r : records) ids.push_back(r.id);
    // All five windows of "p" last 604800 seconds (7 days) and so share the base p|weekly. The
    // first keeps it and the others add "~" and a form of their label; the third "Weekly" would
    // repeat the second's id and gets "-3", and "···", which has no letters or digits, becomes
    // "window". A given stable id is used as it stands, and the inactive provider yields no
    // record.
    EXPECT_EQ(ids, (std::vector<std::string>{"p|weekly", "p|weekly~weekly", "p|weekly~weekly-3", "p|weekly~weekly-opus",
                                             "p|weekly~window", "truth/q/session", "q|session-5h"}));
    // Change times: under the stable id, else under slug and raw label.
    EXPECT_EQ(records.at(5).lastReadAt, changed);
    // The map also holds "q|session-5h", this record's own id, at two seconds; getting one second
    // proves that the raw label was used instead.
    EXPECT_EQ(records.at(6).lastReadAt, changed + 1s);
    EXPECT_EQ(records.at(0).lastReadAt, std::nullopt);
    EXPECT_EQ(records.at(0).providerName, "p name");

    const auto options = SnapshotWindowRecords::windowOptionEntities(snapshot);
    ASSERT_EQ(options.size(), records.size());
    EXPECT_EQ(options.at(6).id, "q|session-5h");
    // The window's length, 18000 seconds or 5 hours, travels from the snapshot into the option.
    EXPECT_EQ(options.at(6).limitWindowSeconds, 18000);
    EXPECT_EQ(WindowOptionEntityQuery::suggestedEntities(snapshot), options);
    // Chips: same order and ids, short labels all different.
    const auto chips = SnapshotWindowRecords::windowChips(snapshot);
    ASSERT_EQ(chips.size(), records.size());
    // A set drops repeats, so equal sizes mean no two chips share a short label, though three of
    // the windows are all labelled "Weekly".
    std::set<std::string> shortLabels;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        EXPECT_EQ(chips[i].id, records[i].id);
        EXPECT_EQ(chips[i].lastReadAt, records[i].lastReadAt);
        shortLabels.insert(chips[i].shortLabel);
    }
    EXPECT_EQ(shortLabels.size(), chips.size());
    EXPECT_TRUE(SnapshotWindowRecords::windowRecords(snapshotOf({snapshotProvider("off", {weekly("Weekly")}, false)})).empty());

    // Search by canonical label, ignoring letter case.
    const auto lower = WindowOptionEntityQuery::entitiesMatching("opus", snapshot);
    // Without this, two empty results would be equal and the loop would have nothing to check, so
    // a search that found nothing would pass.
    EXPECT_FALSE(lower.empty());
    EXPECT_EQ(WindowOptionEntityQuery::entitiesMatching("OPUS", snapshot), lower);
    for (const auto& e : lower)
        EXPECT_NE(QString::fromStdString(e.displayTitle()).toLower().indexOf("opus"), -1) << e.displayTitle();
    // With real windows in the snapshot, a search without a match stays empty; the catalogue does
    // not step in.
    EXPECT_TRUE(WindowOptionEntityQuery::entitiesMatching("no such window", snapshot).empty());
}

}  // namespace
}  // namespace corvane
