/*
 * Holds the choices a widget can be configured with and turns saved choices into ones that are
 * offered now. Each option type has a table that pairs its cases with a raw value for storage and
 * a title for display. Older modes and providers stay in the tables so that saved values still
 * read, and resolvedMode and currentOption then map them to current ones. Window entities carry an
 * id, which the query functions match against a snapshot's windows; an id not found there gets a
 * label made from the id itself. The clamps drop repeats and limit the length of a selection.
 */
#include "shared/widgetmodel/WidgetOptions.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/widgetmodel/SnapshotWindowRecords.h"

namespace corvane {

// Function-local statics: built once, thread-safe.

const WidgetOptionTable<WidgetStyle>& widgetOptionTable(WidgetStyle) {
    using E = WidgetStyle;
    // The argument of these overloads has no name and its value is not used; its type alone
    // selects the table. Each row holds the case, its raw value and its title. Titles can be
    // reworded freely, but a changed raw value makes configurations saved with the old one fall
    // back to a default.
    static const WidgetOptionTable<E> table{"Style", {{E::rows, "rows", "Rows"}, {E::gauge, "gauge", "Gauge"}}};
    return table;
}

const WidgetOptionTable<WidgetTapDestination>& widgetOptionTable(WidgetTapDestination) {
    using E = WidgetTapDestination;
    // These four cases are the ones tapURL switches over, so a new destination needs a branch
    // there as well as a row here.
    static const WidgetOptionTable<E> table{"Click destination",
                                            {{E::overview, "overview", "Overview"},
                                             {E::providers, "providers", "Providers"},
                                             {E::provider, "provider", "Provider detail"},
                                             {E::customizeWindows, "customize_windows", "Customize windows"}}};
    return table;
}

const WidgetOptionTable<WidgetDisplayMode>& widgetOptionTable(WidgetDisplayMode) {
    using E = WidgetDisplayMode;
    // Eleven cases share two titles, split just as resolvedMode folds them: five read "Windows"
    // and resolve to customWindows, six read "Budget/Costs" and resolve to budgetTotal. A title
    // therefore does not identify a mode; the raw value does.
    static const WidgetOptionTable<E> table{"Shows",
                                            {{E::budgetTotal, "budget_total", "Budget/Costs"},
                                             {E::specificWindow, "specific_window", "Windows"},
                                             {E::mostRecentChange, "most_recent_change", "Windows"},
                                             {E::apiSpendOnly, "api_spend_only", "Budget/Costs"},
                                             {E::subscriptionsOnly, "subscriptions_only", "Budget/Costs"},
                                             {E::budgetRemaining, "budget_remaining", "Budget/Costs"},
                                             {E::daysLeftInCycle, "days_left_in_cycle", "Budget/Costs"},
                                             {E::topProvider, "top_provider", "Budget/Costs"},
                                             {E::allWindowsCompact, "all_windows_compact", "Windows"},
                                             {E::multiProvider, "multi_provider", "Windows"},
                                             {E::customWindows, "custom_windows", "Windows"}}};
    return table;
}

const WidgetOptionTable<WidgetMultiMetric>& widgetOptionTable(WidgetMultiMetric) {
    using E = WidgetMultiMetric;
    // Raw values do not follow from the case names: automatic is stored as "auto" and
    // monthlyPriceUSD as "monthly_price". Look them up here instead of deriving them.
    static const WidgetOptionTable<E> table{"Per-row metric",
                                            {{E::automatic, "auto", "Auto"},
                                             {E::sessionPercent, "session_percent", "Session %"},
                                             {E::monthlyPriceUSD, "monthly_price", "Subscription price"},
                                             {E::apiSpendMTD, "api_spend_mtd", "API spend"},
                                             {E::combinedDollar, "combined_dollar", "Combined cost"}}};
    return table;
}

const WidgetOptionTable<WidgetColorTheme>& widgetOptionTable(WidgetColorTheme) {
    using E = WidgetColorTheme;
    // Titles describe the look, not the case: trafficLight shows as "Usage colors" and accent as
    // "Teal".
    static const WidgetOptionTable<E> table{"Color theme",
                                            {{E::automatic, "auto", "Auto"},
                                             {E::trafficLight, "traffic_light", "Usage colors"},
                                             {E::monochrome, "monochrome", "Monochrome"},
                                             {E::accent, "accent", "Teal"}}};
    return table;
}

const WidgetOptionTable<WidgetAmountStyle>& widgetOptionTable(WidgetAmountStyle) {
    using E = WidgetAmountStyle;
    // dollarAndPercent is what a new WidgetDisplayIntent starts with, so it is also what an
    // unknown stored amount style becomes.
    static const WidgetOptionTable<E> table{"Amount style",
                                            {{E::dollar, "dollar", "Dollars"},
                                             {E::percent, "percent", "Percent"},
                                             {E::dollarAndPercent, "dollar_and_percent", "Dollars and percent"}}};
    return table;
}

const WidgetOptionTable<WidgetDensity>& widgetOptionTable(WidgetDensity) {
    using E = WidgetDensity;
    // relaxed is the starting value in WidgetDisplayIntent and so also the result for an unknown
    // stored density.
    static const WidgetOptionTable<E> table{"Density",
                                            {{E::relaxed, "relaxed", "Relaxed"}, {E::compact, "compact", "Compact"}}};
    return table;
}

const WidgetOptionTable<WidgetProviderOption>& widgetOptionTable(WidgetProviderOption) {
    using E = WidgetProviderOption;
    // Raw values double as provider slugs, since widgetSlug returns them for links. The six rows
    // without "soon" in the title are the ones selectableCases offers, so offering another
    // provider means changing its title here and adding it to that list. Two rows can look alike:
    // the title "OpenAI" belongs to chatgpt, while openai is the legacy case that currentOption
    // maps to openaiApi.
    static const WidgetOptionTable<E> table{
        "Provider",
        {{E::claude, "claude-subscription", "Claude"},
         {E::chatgpt, "chatgpt-subscription", "OpenAI"},
         {E::openai, "openai", "OpenAI (legacy, soon)"},
         {E::anthropic, "anthropic", "Anthropic (legacy, soon)"},
         {E::gemini, "gemini", "Gemini (legacy, soon)"},
         {E::geminiSub, "gemini-subscription", "Gemini Advanced (soon)"},
         {E::grokSub, "grok-subscription", "Grok Premium+ (soon)"},
         {E::deepseekSub, "deepseek-subscription", "DeepSeek Plus (soon)"},
         {E::mistralSub, "mistral-subscription", "Mistral Le Chat Pro (soon)"},
         {E::perplexitySub, "perplexity-subscription", "Perplexity Pro (soon)"},
         {E::copilotSub, "github-copilot-subscription", "GitHub Copilot Pro (soon)"},
         {E::cursorSub, "cursor-subscription", "Cursor Pro (soon)"},
         {E::msCopilotSub, "ms-copilot-subscription", "Microsoft Copilot Pro (soon)"},
         {E::v0Sub, "v0-subscription", "v0 by Vercel (soon)"},
         {E::lovableSub, "lovable-subscription", "Lovable (soon)"},
         {E::windsurfSub, "windsurf-subscription", "Windsurf (Codeium) (soon)"},
         {E::replitSub, "replit-subscription", "Replit Core (soon)"},
         {E::youSub, "you-subscription", "You.com Pro (soon)"},
         {E::openaiApi, "openai-api", "OpenAI API"},
         {E::anthropicApi, "anthropic-api", "Anthropic API"},
         {E::geminiApi, "gemini-api", "Gemini API"},
         {E::xaiApi, "xai-api", "xAI Grok API (soon)"},
         {E::deepseekApi, "deepseek-api", "DeepSeek API (soon)"},
         {E::mistralApi, "mistral-api", "Mistral API (soon)"},
         {E::perplexityApi, "perplexity-api", "Perplexity API (soon)"},
         {E::cohereApi, "cohere-api", "Cohere API (soon)"},
         {E::openrouterApi, "openrouter-api", "OpenRouter API"},
         {E::groqApi, "groq-api", "Groq API (soon)"},
         {E::togetherApi, "together-api", "Together AI (soon)"},
         {E::fireworksApi, "fireworks-api", "Fireworks AI (soon)"},
         {E::replicateApi, "replicate-api", "Replicate (soon)"},
         {E::huggingfaceApi, "huggingface-api", "Hugging Face (soon)"}}};
    return table;
}

const WidgetOptionTable<WidgetWindowOption>& widgetOptionTable(WidgetWindowOption) {
    using E = WidgetWindowOption;
    // The raw values here are window labels, with spaces, capitals and a middle dot (U+00B7), and
    // must keep that exact spelling to be read back. The default catalog further down writes its
    // labels with a hyphen, so the two do not compare equal. sessionOpus is a weekly window
    // despite its name.
    static const WidgetOptionTable<E> table{"Window",
                                            {{E::session5h, "5h session", "5h session"},
                                             {E::weekly, "Weekly", "Weekly"},
                                             {E::weekDesign, "Weekly \u00B7 Claude Design", "Claude Design week"},
                                             {E::weekSonnet, "Weekly \u00B7 Sonnet only", "Sonnet week"},
                                             {E::allModels, "Weekly \u00B7 All models", "All models week"},
                                             {E::session3h, "3h session", "3h session"},
                                             {E::daily, "Daily", "Daily"},
                                             {E::monthly, "Monthly", "Monthly"},
                                             {E::sessionOpus, "Weekly \u00B7 Opus only", "Opus week"}}};
    return table;
}

// A style other than gauge is presented as rows, so a style added later shows as rows until it
// gets a branch here.
WidgetStylePresentation presentation(WidgetStyle style) {
    return style == WidgetStyle::gauge ? WidgetStylePresentation::gauge : WidgetStylePresentation::rows;
}

namespace widget_display_mode {

const std::vector<WidgetDisplayMode>& selectableCases() {
    // customWindows comes first and is also the default mode of WidgetDisplayIntent.
    static const std::vector<WidgetDisplayMode> cases = {WidgetDisplayMode::customWindows,
                                                         WidgetDisplayMode::budgetTotal};
    return cases;
}

// Folds each mode into one of the two that selectableCases offers; resolving a result again
// changes nothing. The default branch means that a new window mode left out of the list above it
// would show as budgetTotal.
WidgetDisplayMode resolvedMode(WidgetDisplayMode mode) {
    switch (mode) {
        case WidgetDisplayMode::specificWindow:
        case WidgetDisplayMode::mostRecentChange:
        case WidgetDisplayMode::allWindowsCompact:
        case WidgetDisplayMode::multiProvider:
        case WidgetDisplayMode::customWindows:
            return WidgetDisplayMode::customWindows;
        default:
            return WidgetDisplayMode::budgetTotal;
    }
}

}  // namespace widget_display_mode

namespace widget_provider_option {

const std::vector<WidgetProviderOption>& selectableCases() {
    using E = WidgetProviderOption;
    // This list is also the filter in clampedSelection: an option taken out here disappears from
    // the effective picks of widgets already configured, though their files still name it.
    static const std::vector<E> cases = {E::claude, E::chatgpt, E::openaiApi, E::anthropicApi, E::geminiApi,
                                         E::openrouterApi};
    return cases;
}

namespace {
// Only these three legacy cases have a successor. Others come back unchanged, whether offered or
// not, so callers that need an offered option must still check.
WidgetProviderOption currentOption(WidgetProviderOption option) {
    switch (option) {
        case WidgetProviderOption::openai: return WidgetProviderOption::openaiApi;
        case WidgetProviderOption::anthropic: return WidgetProviderOption::anthropicApi;
        case WidgetProviderOption::gemini: return WidgetProviderOption::geminiApi;
        default: return option;
    }
}
}  // namespace

// The slug is that of the current option, so gemini gives "gemini-api" and not its own raw value
// "gemini".
std::string widgetSlug(WidgetProviderOption option) { return widget_option::rawValue(currentOption(option)); }

// Maps, filters, drops repeats and then cuts, in that order. {openai, openaiApi, cohereApi,
// claude} becomes {openaiApi, claude}: the first maps to openaiApi, the second repeats it, and
// cohereApi is not offered. No selection and an empty one both give an empty list.
std::vector<WidgetProviderOption> clampedSelection(const std::optional<std::vector<WidgetProviderOption>>& picked) {
    std::vector<WidgetProviderOption> out;
    if (!picked) return out;
    const auto& offered = selectableCases();
    for (auto option : *picked) {
        // Mapping has to come before the check against offered, because the legacy cases are not
        // in that list and would be lost.
        const auto current = currentOption(option);
        if (std::find(offered.begin(), offered.end(), current) == offered.end()) continue;
        if (std::find(out.begin(), out.end(), current) != out.end()) continue;
        out.push_back(current);
    }
    // Cut only after filtering, so picks that were dropped take no place from later ones.
    if (out.size() > std::size_t(maxMultiProviderSelection)) out.resize(maxMultiProviderSelection);
    return out;
}

}  // namespace widget_provider_option

// ---- the window entity ----

WindowOptionEntity WindowOptionEntity::make(std::string providerSlug, std::string providerName, std::string windowLabel,
                                            std::optional<std::string> id, WindowLabelTaxonomy::OptionalText windowKey,
                                            WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds) {
    // The key is built before the strings are moved into the entity below; the other way round
    // stableKey would read emptied strings. A given id is used as it is, even an empty one, which
    // clampedSelection later skips.
    std::string key = id ? std::move(*id)
                         : WidgetWindowLabelFormatter::stableKey(providerSlug, windowLabel, windowKey, limitWindowSeconds);
    return {std::move(key), std::move(providerSlug), std::move(providerName), std::move(windowLabel), std::move(windowKey),
            limitWindowSeconds};
}

// The id is left out, so entities that differ only in their id give equal descriptors.
WidgetWindowDescriptor WindowOptionEntity::descriptor() const {
    return {providerSlug, providerName, windowLabel, windowKey, limitWindowSeconds};
}

std::string WindowOptionEntity::displayTitle() const {
    // The name goes before the slug here, the reverse of the order in make and in the entity. Both
    // are strings, so the compiler would not notice a swap.
    return WindowLabelTaxonomy::descriptor(providerName, providerSlug, windowLabel, windowKey, limitWindowSeconds)
        .canonicalLabel();
}

std::string WindowOptionEntity::providerDisclosure() const {
    return WindowLabelTaxonomy::descriptor(providerName, providerSlug, windowLabel, windowKey, limitWindowSeconds)
        .providerDisclosure();
}

// Built from the window alone, without the provider, so windows of two providers can share a
// subtitle.
std::string WindowOptionEntity::humanSubtitle() const {
    return WindowLabelTaxonomy::humanSubtitle(windowLabel, windowKey, limitWindowSeconds);
}

std::vector<WindowOptionEntity> WindowOptionEntity::defaultCatalog() {
    // Spaced hyphens, and "OpenAI" for the Codex windows, as configured widgets saved them.
    return {make("claude-subscription", "Claude", "Current session (5h)"),
            make("claude-subscription", "Claude", "Weekly - All models"),
            make("claude-subscription", "Claude", "Weekly - Sonnet only"),
            make("chatgpt-subscription", "OpenAI", "Codex - 5h session"),
            make("chatgpt-subscription", "OpenAI", "Codex - Weekly")};
}

// Keeps the first entity of each id and its place in the order. Entities with an empty id or a
// repeated one are passed over without using up a place, so later picks can still fill the
// selection.
std::vector<WindowOptionEntity> WindowOptionEntity::clampedSelection(
    const std::optional<std::vector<WindowOptionEntity>>& picked) {
    std::vector<WindowOptionEntity> out;
    if (!picked) return out;
    std::unordered_set<std::string> taken;
    for (const auto& entity : *picked) {
        // Tested before each addition, so the list cannot grow past maxSelection.
        if (int(out.size()) >= maxSelection) break;
        if (entity.id.empty() || !taken.insert(entity.id).second) continue;
        out.push_back(entity);
    }
    return out;
}

// Makes an entity for an id that no listed window has, so that a saved pick still shows something.
// The id itself is kept unchanged, which lets the next save write it back and a later snapshot
// match it again.
WindowOptionEntity WindowOptionEntity::fallback(const std::string& id) {
    if (const auto parsed = WidgetWindowLabelFormatter::parseStableKey(id))
        return {id, parsed->providerSlug, WidgetWindowLabelFormatter::providerNameFallback(parsed->providerSlug),
                WidgetWindowLabelFormatter::fallbackWindowLabel(parsed->windowKind), std::nullopt, std::nullopt};
    // An id that does not parse becomes its own label, with an empty slug; an empty id is labelled
    // "Window".
    return {id, "", "Corvane", id.empty() ? "Window" : id, std::nullopt, std::nullopt};
}

// Covers the same six fields that make fills, so entities equal in all of them hash alike.
// std::hash promises equal results only within one run of the program, so the value must not be
// stored.
std::size_t WindowOptionEntity::hash() const {
    std::size_t seed = 0;
    // The shifts of the running seed make the result depend on order, so swapping two texts
    // normally gives another hash.
    auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    for (const auto* text : {&id, &providerSlug, &providerName, &windowLabel}) mix(std::hash<std::string>{}(*text));
    // Mixing in whether there is a value separates a missing key from an empty one.
    mix(windowKey.has_value());
    if (windowKey) mix(std::hash<std::string>{}(*windowKey));
    mix(limitWindowSeconds.has_value());
    if (limitWindowSeconds) mix(std::hash<std::int64_t>{}(*limitWindowSeconds));
    return seed;
}

// ---- the editor's look-ups ----

namespace WindowOptionEntityQuery {

// A snapshot without windows gives the default catalog, so the editor has something to offer
// before there is data.
std::vector<WindowOptionEntity> suggestedEntities(const SpendSnapshot& snapshot) {
    auto entities = SnapshotWindowRecords::windowOptionEntities(snapshot);
    return entities.empty() ? WindowOptionEntity::defaultCatalog() : entities;
}

// Loads the snapshot anew on each call; pass one in when several look-ups should agree with each
// other.
std::vector<WindowOptionEntity> suggestedEntities() { return suggestedEntities(SpendSnapshot::load()); }

// Gives exactly one entity per identifier, in the order asked for, with repeats kept and no limit
// applied. Ids that are not found get a fallback instead of being left out, so the result is as
// long as the input.
std::vector<WindowOptionEntity> entities(const std::vector<std::string>& identifiers, const SpendSnapshot& snapshot) {
    std::unordered_map<std::string, WindowOptionEntity> byID;
    // The ids come from suggestedEntities, so with an empty snapshot the default catalog is what
    // gets searched.
    for (auto& entity : suggestedEntities(snapshot)) byID.insert_or_assign(entity.id, entity);  // the later one wins
    std::vector<WindowOptionEntity> out;
    for (const auto& id : identifiers) {
        const auto found = byID.find(id);
        out.push_back(found != byID.end() ? found->second : WindowOptionEntity::fallback(id));
    }
    return out;
}

std::vector<WindowOptionEntity> entities(const std::vector<std::string>& identifiers) {
    return entities(identifiers, SpendSnapshot::load());
}

// Finds text anywhere in the display title, ignoring case, so "WEEK" matches a title that contains
// "Weekly". The text is not trimmed: a single space is a search of its own, and only an empty text
// returns the full list.
std::vector<WindowOptionEntity> entitiesMatching(const std::string& text, const SpendSnapshot& snapshot) {
    auto all = suggestedEntities(snapshot);
    const QString needle = QString::fromStdString(text).toLower();
    if (needle.isEmpty()) return all;
    std::vector<WindowOptionEntity> out;
    // all is a local copy, so the matching entities can be moved out of it.
    for (auto& entity : all)
        if (QString::fromStdString(entity.displayTitle()).toLower().contains(needle)) out.push_back(std::move(entity));
    return out;
}

std::vector<WindowOptionEntity> entitiesMatching(const std::string& text) {
    return entitiesMatching(text, SpendSnapshot::load());
}

}  // namespace WindowOptionEntityQuery

// Offers the two current modes only; a stored older mode still reads through the table but is not
// in this list.
std::vector<WidgetDisplayMode> WidgetDisplayModeOptionsProvider::results() {
    return widget_display_mode::selectableCases();
}

// Gives the same list that clampedSelection filters by, so what can be picked here also survives
// the clamp.
std::vector<WidgetProviderOption> WidgetProviderOptionsProvider::results() {
    return widget_provider_option::selectableCases();
}

// Inherits the rule of suggestedEntities, so the list falls back to the default catalog when the
// snapshot has no windows.
std::vector<WindowOptionEntity> WidgetWindowOptionsProvider::results(const SpendSnapshot& snapshot) {
    return WindowOptionEntityQuery::suggestedEntities(snapshot);
}

std::vector<WindowOptionEntity> WidgetWindowOptionsProvider::results() {
    return WindowOptionEntityQuery::suggestedEntities();
}

}  // namespace corvane
