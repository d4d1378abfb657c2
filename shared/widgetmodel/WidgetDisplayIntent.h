#pragma once
// The configuration of one placed desktop widget: fourteen parameters with
// their defaults, the link a tap opens, and the picked providers and windows
// after their clamps. A plain value: a gallery preview changes its own copy,
// never a stored configuration.
//
// Each placed widget keeps its configuration as a small JSON file of raw
// values and window ids beside the app-group files; a raw value that names
// no case reads as that parameter's default. The editor's texts are English.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <QUrl>

#include "shared/widgetmodel/WidgetOptions.h"

namespace corvane {

struct WidgetDisplayIntent {
    WidgetDisplayMode mode = WidgetDisplayMode::customWindows;
    WidgetStyle style = WidgetStyle::rows;
    WidgetTapDestination openOnTap = WidgetTapDestination::overview;
    std::optional<WidgetProviderOption> tapProvider;
    std::optional<WidgetProviderOption> providerSlug;
    std::optional<WidgetWindowOption> windowLabel;
    std::optional<std::vector<WidgetProviderOption>> multiProviders;
    WidgetMultiMetric multiMetric = WidgetMultiMetric::automatic;
    std::optional<std::vector<WindowOptionEntity>> customWindows;
    WidgetColorTheme colorTheme = WidgetColorTheme::automatic;
    WidgetAmountStyle amountStyle = WidgetAmountStyle::dollarAndPercent;
    WidgetDensity density = WidgetDensity::relaxed;
    bool showTopProviders = true;
    bool showRefreshTime = false;

    static constexpr const char* title = "Widget";
    static constexpr const char* description =
        "Pick what this Corvane widget shows. Window selection, privacy, refresh, and global appearance live in "
        "Corvane Settings.";

    // One editor parameter: its name (also its JSON member), title and description.
    struct Parameter {
        const char* name;
        const char* title;
        const char* description;  // null when it has none
    };
    static const std::vector<Parameter>& parameters();  // declaration order
    // "Show " mode " as " style, then these parameters under it.
    struct Summary {
        std::vector<std::string> sentence;  // literals and parameter names, in order
        std::vector<std::string> parameters;
    };
    static const Summary& parameterSummary();

    // The link a tap opens; always of the "corvane" scheme.
    QUrl tapURL() const;
    std::vector<WidgetProviderOption> effectiveMultiProviders() const;
    std::vector<WindowOptionEntity> effectiveCustomWindows() const;
    WidgetStylePresentation resolvedStyle() const { return presentation(style); }

    bool operator==(const WidgetDisplayIntent&) const = default;

    // ---- the stored form ----
    // Raw values and window ids; absent members for parameters without a value.
    nlohmann::json toJson() const;
    // Never fails: unknown raw values and members of the wrong type read as
    // defaults; window ids become entities by the editor's look-up over
    // `snapshot`, so a window the snapshot no longer lists keeps a label.
    static WidgetDisplayIntent fromJson(const nlohmann::json& json, const SpendSnapshot& snapshot);
    // A missing or unreadable file gives the defaults.
    static WidgetDisplayIntent load(const std::filesystem::path& file, const SpendSnapshot& snapshot);
    // Atomically, owner-only; false when it could not be written.
    bool save(const std::filesystem::path& file) const;
    // "widget-<instance>.json" in `folder`; an instance id that is not a
    // plain name (letters, digits, "-", "_", "."; no leading dot) gives none.
    static std::optional<std::filesystem::path> fileFor(const std::filesystem::path& folder, const std::string& instance);
};

}  // namespace corvane
