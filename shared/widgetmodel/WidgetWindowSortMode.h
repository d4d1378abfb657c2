#pragma once
// The widget's own window sort setting, older than the provider sort orders:
// the user's order or the most used window first. Its raw value is stored,
// so the raw texts never change.

#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class WidgetWindowSortMode { manual, highestUsage };

namespace widget_window_sort_mode {

// The user-defaults key the settings keep the raw value under.
inline constexpr const char* defaultsKey = "corvane.widget.windowSort";

const std::vector<WidgetWindowSortMode>& allCases();
// "manual", "highest_usage".
std::string rawValue(WidgetWindowSortMode mode);
// Exact, case-sensitive match of a raw value.
std::optional<WidgetWindowSortMode> fromRawValue(const std::string& raw);
// Always a mode: exactly "highest_usage" is highest usage, anything else
// (nothing stored included) is manual.
WidgetWindowSortMode fromRawDefaultsValue(const std::optional<std::string>& stored);
// "My order", "Highest usage first" (the widget's texts are English only).
std::string label(WidgetWindowSortMode mode);

}  // namespace widget_window_sort_mode

}  // namespace corvane
