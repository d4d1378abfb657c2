#pragma once
// What a desktop widget can be configured with: the option enumerations the
// host's editor shows as pickers, with raw values that configured widgets
// keep (so they never change) and English titles; the window entity a
// "Custom windows" pick is made of, with its built-in catalogue; the clamps
// of a picked provider or window list; and the option lists the editor asks
// for. The widget's texts are English only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shared/naming/WidgetWindowLabelFormatter.h"

namespace corvane {

class SpendSnapshot;

// `auto` is a keyword here, so those cases are called `automatic`; their raw
// value stays "auto".
enum class WidgetStyle { rows, gauge };
enum class WidgetStylePresentation { rows, gauge };
enum class WidgetTapDestination { overview, providers, provider, customizeWindows };
enum class WidgetDisplayMode {
    budgetTotal,
    specificWindow,
    mostRecentChange,
    apiSpendOnly,
    subscriptionsOnly,
    budgetRemaining,
    daysLeftInCycle,
    topProvider,
    allWindowsCompact,
    multiProvider,
    customWindows,
};
enum class WidgetMultiMetric { automatic, sessionPercent, monthlyPriceUSD, apiSpendMTD, combinedDollar };
enum class WidgetColorTheme { automatic, trafficLight, monochrome, accent };
enum class WidgetAmountStyle { dollar, percent, dollarAndPercent };
enum class WidgetDensity { relaxed, compact };
enum class WidgetProviderOption {
    claude, chatgpt, openai, anthropic, gemini, geminiSub, grokSub, deepseekSub, mistralSub, perplexitySub,
    copilotSub, cursorSub, msCopilotSub, v0Sub, lovableSub, windsurfSub, replitSub, youSub, openaiApi,
    anthropicApi, geminiApi, xaiApi, deepseekApi, mistralApi, perplexityApi, cohereApi, openrouterApi, groqApi,
    togetherApi, fireworksApi, replicateApi, huggingfaceApi,
};
enum class WidgetWindowOption { session5h, weekly, weekDesign, weekSonnet, allModels, session3h, daily, monthly, sessionOpus };

template <class E>
struct WidgetOptionCase {
    E value;
    const char* raw;
    const char* title;
};

template <class E>
struct WidgetOptionTable {
    const char* typeTitle;
    std::vector<WidgetOptionCase<E>> cases;  // declaration order
};

// One table per enumeration, built once on first use.
const WidgetOptionTable<WidgetStyle>& widgetOptionTable(WidgetStyle);
const WidgetOptionTable<WidgetTapDestination>& widgetOptionTable(WidgetTapDestination);
const WidgetOptionTable<WidgetDisplayMode>& widgetOptionTable(WidgetDisplayMode);
const WidgetOptionTable<WidgetMultiMetric>& widgetOptionTable(WidgetMultiMetric);
const WidgetOptionTable<WidgetColorTheme>& widgetOptionTable(WidgetColorTheme);
const WidgetOptionTable<WidgetAmountStyle>& widgetOptionTable(WidgetAmountStyle);
const WidgetOptionTable<WidgetDensity>& widgetOptionTable(WidgetDensity);
const WidgetOptionTable<WidgetProviderOption>& widgetOptionTable(WidgetProviderOption);
const WidgetOptionTable<WidgetWindowOption>& widgetOptionTable(WidgetWindowOption);

namespace widget_option {

template <class E>
std::vector<E> allCases() {
    std::vector<E> out;
    for (const auto& c : widgetOptionTable(E{}).cases) out.push_back(c.value);
    return out;
}

template <class E>
std::string rawValue(E value) {
    for (const auto& c : widgetOptionTable(E{}).cases)
        if (c.value == value) return c.raw;
    return {};
}

// The exact raw text of a case (case-sensitive, whole string), else none.
template <class E>
std::optional<E> fromRawValue(const std::string& raw) {
    for (const auto& c : widgetOptionTable(E{}).cases)
        if (raw == c.raw) return c.value;
    return std::nullopt;
}

template <class E>
std::string title(E value) {
    for (const auto& c : widgetOptionTable(E{}).cases)
        if (c.value == value) return c.title;
    return {};
}

template <class E>
std::string typeTitle() {
    return widgetOptionTable(E{}).typeTitle;
}

}  // namespace widget_option

WidgetStylePresentation presentation(WidgetStyle style);

namespace widget_display_mode {
// What the editor offers: "Windows" before "Budget/Costs".
const std::vector<WidgetDisplayMode>& selectableCases();
// Every older mode shows as one of the two offered ones.
WidgetDisplayMode resolvedMode(WidgetDisplayMode mode);
}  // namespace widget_display_mode

namespace widget_provider_option {
inline constexpr int maxMultiProviderSelection = 5;
const std::vector<WidgetProviderOption>& selectableCases();
// The slug the widget uses: the three older one-word slugs name their API accounts.
std::string widgetSlug(WidgetProviderOption option);
// Older options mapped to their API options, only the offered ones, no
// repeats, at most five.
std::vector<WidgetProviderOption> clampedSelection(const std::optional<std::vector<WidgetProviderOption>>& picked);
}  // namespace widget_provider_option

// One pickable usage window; its `id` is what a configured widget stores.
struct WindowOptionEntity {
    std::string id;
    std::string providerSlug;
    std::string providerName;
    std::string windowLabel;
    WindowLabelTaxonomy::OptionalText windowKey;
    WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds;

    static constexpr const char* typeTitle = "Window";
    static constexpr int maxSelection = 6;

    // Without an id the window's stable key is used.
    static WindowOptionEntity make(std::string providerSlug, std::string providerName, std::string windowLabel,
                                   std::optional<std::string> id = std::nullopt,
                                   WindowLabelTaxonomy::OptionalText windowKey = std::nullopt,
                                   WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds = std::nullopt);

    WidgetWindowDescriptor descriptor() const;
    // The canonical label ("Claude Sonnet weekly"), also the search text.
    std::string displayTitle() const;
    // The picker's second line ("7-day usage window").
    std::string humanSubtitle() const;
    // The provider's own wording of the window ("Provider label: “Weekly”.").
    std::string providerDisclosure() const;

    // Five built-in windows, offered while no snapshot lists any.
    static std::vector<WindowOptionEntity> defaultCatalog();
    // No empty or repeated ids, at most six.
    static std::vector<WindowOptionEntity> clampedSelection(const std::optional<std::vector<WindowOptionEntity>>& picked);
    // An entity from an identifier alone: read back from a stable key, or a
    // placeholder that shows the identifier.
    static WindowOptionEntity fallback(const std::string& id);

    bool operator==(const WindowOptionEntity&) const = default;
    std::size_t hash() const;
};

// The editor's look-ups, as pure functions of one snapshot (the host reads
// the snapshot file afresh for every call; the overloads without one do).
namespace WindowOptionEntityQuery {
// The snapshot's windows, or the built-in catalogue when it lists none.
std::vector<WindowOptionEntity> suggestedEntities(const SpendSnapshot& snapshot);
std::vector<WindowOptionEntity> suggestedEntities();
// One entity per identifier, in request order; nothing is dropped.
std::vector<WindowOptionEntity> entities(const std::vector<std::string>& identifiers, const SpendSnapshot& snapshot);
std::vector<WindowOptionEntity> entities(const std::vector<std::string>& identifiers);
// Entities whose canonical label contains the text, ignoring letter case;
// all of them for an empty text.
std::vector<WindowOptionEntity> entitiesMatching(const std::string& text, const SpendSnapshot& snapshot);
std::vector<WindowOptionEntity> entitiesMatching(const std::string& text);
}  // namespace WindowOptionEntityQuery

// What the editor's three dynamic pickers offer.
namespace WidgetDisplayModeOptionsProvider {
std::vector<WidgetDisplayMode> results();
}
namespace WidgetProviderOptionsProvider {
std::vector<WidgetProviderOption> results();
}
namespace WidgetWindowOptionsProvider {
std::vector<WindowOptionEntity> results(const SpendSnapshot& snapshot);
std::vector<WindowOptionEntity> results();
}

}  // namespace corvane

template <>
struct std::hash<corvane::WindowOptionEntity> {
    std::size_t operator()(const corvane::WindowOptionEntity& e) const noexcept { return e.hash(); }
};
