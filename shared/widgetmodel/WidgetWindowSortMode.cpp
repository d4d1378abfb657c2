/*
 * Maps the two sort modes to their stored text and their label; strict parsing goes through the
 * case list and can fail, while the defaults reader compares the text itself and falls back to
 * manual.
 */
#include "shared/widgetmodel/WidgetWindowSortMode.h"

namespace corvane::widget_window_sort_mode {

const std::vector<WidgetWindowSortMode>& allCases() {
    static const std::vector<WidgetWindowSortMode> cases = {WidgetWindowSortMode::manual,
                                                            WidgetWindowSortMode::highestUsage};
    return cases;
}

std::string rawValue(WidgetWindowSortMode mode) {
    return mode == WidgetWindowSortMode::highestUsage ? "highest_usage" : "manual";
}

std::optional<WidgetWindowSortMode> fromRawValue(const std::string& raw) {
    // Compares against rawValue, so writing and parsing cannot drift apart; a mode absent from
    // allCases would never be found here.
    for (auto mode : allCases())
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

WidgetWindowSortMode fromRawDefaultsValue(const std::optional<std::string>& stored) {
    return stored && *stored == "highest_usage" ? WidgetWindowSortMode::highestUsage : WidgetWindowSortMode::manual;
}

std::string label(WidgetWindowSortMode mode) {
    return mode == WidgetWindowSortMode::highestUsage ? "Highest usage first" : "My order";
}

}  // namespace corvane::widget_window_sort_mode
