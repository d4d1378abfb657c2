/*
 * Reads, writes and interprets the configuration of a single widget. load turns file bytes into
 * JSON and passes it to fromJson, which starts from a default intent and overwrites just the
 * members it can understand; save takes the reverse path through toJson. Windows are stored by id
 * alone, so reading needs a snapshot to give them names again. Picks stay as stored, and the
 * clamps apply when the effective lists are asked for. The parameter list and summary hold the
 * editor's texts, whose names must match the JSON members.
 */
#include "shared/widgetmodel/WidgetDisplayIntent.h"

#include <QRegularExpression>
#include <QString>

#include "platform/base/atomic_file.h"
#include "shared/kit/DeepLinkRoute.h"

namespace corvane {

namespace {

using Json = nlohmann::json;

// An absent member, a wrong type or an unknown raw value leaves into untouched, so the default
// already in it survives.
template <class E>
void readOption(const Json& json, const char* name, E& into) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_string()) return;
    if (auto value = widget_option::fromRawValue<E>(it->get<std::string>())) into = *value;
}

// Unlike readOption, this assigns none for an unknown raw value. An absent member or one of
// another type still leaves into alone.
template <class E>
void readOptional(const Json& json, const char* name, std::optional<E>& into) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_string()) return;
    into = widget_option::fromRawValue<E>(it->get<std::string>());
}

// Only a JSON true or false counts; 1 or "true" leaves the default.
void readBool(const Json& json, const char* name, bool& into) {
    const auto it = json.find(name);
    if (it != json.end() && it->is_boolean()) into = it->get<bool>();
}

// Strings of an array member; none when the member is absent or no array.
std::optional<std::vector<std::string>> readStrings(const Json& json, const char* name) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_array()) return std::nullopt;
    // An empty array gives an empty list, not none, so a cleared selection differs from one never
    // made. Items of other types are skipped one by one: ["a", 3, "b"] gives a and b.
    std::vector<std::string> out;
    for (const auto& item : *it)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

}  // namespace

const std::vector<WidgetDisplayIntent::Parameter>& WidgetDisplayIntent::parameters() {
    // The limits in these texts are plain words, while the clamps take theirs from constants, so a
    // new limit has to be changed in both places.
    static const std::vector<Parameter> list = {
        {"mode", "Shows", nullptr},
        {"style", "Style", nullptr},
        {"openOnTap", "Open on click", nullptr},
        {"tapProvider", "Provider to open", "Used when Open on click is Provider."},
        {"providerSlug", "Provider (for Provider window)", "The provider to show for provider-window widgets."},
        {"windowLabel", "Usage window (for Provider window)", "The usage bucket to show for the selected provider."},
        {"multiProviders", "Providers (for Provider list)", "Pick the providers to show together (up to 5)."},
        {"multiMetric", "Row metric (for Provider list)", "The number shown next to each provider."},
        {"customWindows", "Custom windows", "Pick the exact usage windows to show (up to 6)."},
        {"colorTheme", "Theme", nullptr},
        {"amountStyle", "Amount", nullptr},
        {"density", "Layout", nullptr},
        {"showTopProviders", "Top providers", "Show the top three spenders under the main number on larger widgets."},
        {"showRefreshTime", "Last refresh", "Show when this widget snapshot was written."},
    };
    return list;
}

const WidgetDisplayIntent::Summary& WidgetDisplayIntent::parameterSummary() {
    // The sentence mixes literals, which carry their own spaces, with parameter names; a renamed
    // parameter has to be renamed here too.
    static const Summary summary{{"Show ", "mode", " as ", "style"}, {"colorTheme", "openOnTap", "tapProvider"}};
    return summary;
}

QUrl WidgetDisplayIntent::tapURL() const {
    switch (openOnTap) {
        case WidgetTapDestination::overview: return CorvaneDeepLinkRoute::overviewURL();
        case WidgetTapDestination::providers: return CorvaneDeepLinkRoute::providersURL();
        case WidgetTapDestination::customizeWindows: return CorvaneDeepLinkRoute::widgetCustomizeURL();
        case WidgetTapDestination::provider:
            // With no provider picked there is no detail page to name, so the tap opens the list
            // of providers.
            if (!tapProvider) return CorvaneDeepLinkRoute::providersURL();
            // widgetSlug moves legacy options to their current form, so a stored openai opens
            // openai-api.
            return CorvaneDeepLinkRoute::providerURL(
                QString::fromStdString(widget_provider_option::widgetSlug(*tapProvider)));
    }
    // Reached only when openOnTap holds a value outside the cases above, for instance from a cast.
    return CorvaneDeepLinkRoute::overviewURL();
}

// Works on a copy and leaves multiProviders as picked, so a later save keeps choices that are not
// offered now.
std::vector<WidgetProviderOption> WidgetDisplayIntent::effectiveMultiProviders() const {
    return widget_provider_option::clampedSelection(multiProviders);
}

std::vector<WindowOptionEntity> WidgetDisplayIntent::effectiveCustomWindows() const {
    return WindowOptionEntity::clampedSelection(customWindows);
}

Json WidgetDisplayIntent::toJson() const {
    Json json = {
        {"mode", widget_option::rawValue(mode)},
        {"style", widget_option::rawValue(style)},
        {"openOnTap", widget_option::rawValue(openOnTap)},
        {"multiMetric", widget_option::rawValue(multiMetric)},
        {"colorTheme", widget_option::rawValue(colorTheme)},
        {"amountStyle", widget_option::rawValue(amountStyle)},
        {"density", widget_option::rawValue(density)},
        {"showTopProviders", showTopProviders},
        {"showRefreshTime", showRefreshTime},
    };
    // Options without a value get no member, and fromJson then leaves them empty.
    if (tapProvider) json["tapProvider"] = widget_option::rawValue(*tapProvider);
    if (providerSlug) json["providerSlug"] = widget_option::rawValue(*providerSlug);
    if (windowLabel) json["windowLabel"] = widget_option::rawValue(*windowLabel);
    // A picked but empty list is written as [], which reads back as a list rather than as no
    // choice.
    if (multiProviders) {
        Json list = Json::array();
        for (auto option : *multiProviders) list.push_back(widget_option::rawValue(option));
        json["multiProviders"] = std::move(list);
    }
    if (customWindows) {
        Json list = Json::array();
        // Names and labels are not stored; fromJson looks them up again from the id.
        for (const auto& entity : *customWindows) list.push_back(entity.id);
        json["customWindows"] = std::move(list);
    }
    return json;
}

WidgetDisplayIntent WidgetDisplayIntent::fromJson(const Json& json, const SpendSnapshot& snapshot) {
    WidgetDisplayIntent intent;
    // Text holding just an array, a number or null can parse well and still gives the defaults
    // here.
    if (!json.is_object()) return intent;
    readOption(json, "mode", intent.mode);
    readOption(json, "style", intent.style);
    readOption(json, "openOnTap", intent.openOnTap);
    readOptional(json, "tapProvider", intent.tapProvider);
    readOptional(json, "providerSlug", intent.providerSlug);
    readOptional(json, "windowLabel", intent.windowLabel);
    readOption(json, "multiMetric", intent.multiMetric);
    readOption(json, "colorTheme", intent.colorTheme);
    readOption(json, "amountStyle", intent.amountStyle);
    readOption(json, "density", intent.density);
    readBool(json, "showTopProviders", intent.showTopProviders);
    readBool(json, "showRefreshTime", intent.showRefreshTime);
    if (auto raws = readStrings(json, "multiProviders")) {
        // Set before the loop, so a list whose names are all unknown becomes an empty selection
        // instead of none.
        intent.multiProviders.emplace();
        for (const auto& raw : *raws)
            if (auto option = widget_option::fromRawValue<WidgetProviderOption>(raw))
                intent.multiProviders->push_back(*option);
    }
    // One entity comes back for each id, in the same order and with repeats kept;
    // effectiveCustomWindows drops the repeats later.
    if (auto ids = readStrings(json, "customWindows"))
        intent.customWindows = WindowOptionEntityQuery::entities(*ids, snapshot);
    return intent;
}

WidgetDisplayIntent WidgetDisplayIntent::load(const std::filesystem::path& file, const SpendSnapshot& snapshot) {
    const auto bytes = platform::readFile(file, 1 << 20);
    if (!bytes) return {};
    // With exceptions off, a syntax error yields a discarded value, which the next line turns into
    // the defaults.
    const Json json = Json::parse(bytes.value(), nullptr, /*allow_exceptions=*/false);
    return json.is_discarded() ? WidgetDisplayIntent{} : fromJson(json, snapshot);
}

bool WidgetDisplayIntent::save(const std::filesystem::path& file) const {
    return bool(platform::writeFileAtomically(file, toJson().dump()));
}

std::optional<std::filesystem::path> WidgetDisplayIntent::fileFor(const std::filesystem::path& folder,
                                                                   const std::string& instance) {
    // The id names a file: nothing that could leave the folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}$"));
    // The first character may not be a dot, and slashes are not in the pattern: a.b-1 gives
    // widget-a.b-1.json, while .a, a/b and an empty id give none.
    if (!plain.match(QString::fromStdString(instance)).hasMatch()) return std::nullopt;
    return folder / ("widget-" + instance + ".json");
}

}  // namespace corvane
