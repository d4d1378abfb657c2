#pragma once
// The menu bar's closed sets of choices, each with a stable raw text (the
// form kept in user defaults), and the record of one pinned window.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class MenuBarDisplayMode { budgetTotal, specificWindow, mostRecentChange };
enum class MenuBarFormat { dotOnly, percentOnly, shortLabel, longLabel, symbol, customTemplate };
enum class MenuBarColorTheme { trafficLight, monochrome, accent };
enum class MenuBarContentStyle { compact, bento, gauge };
enum class MenuBarSystemChip {
    budgetTotalDollar,
    budgetTotalPercent,
    budgetRemainingDollar,
    apiSpendTotalDollar,
    subscriptionsTotalDollar,
    daysLeftInMonth,
    mostRecentChange,
};

// Per enumeration: allCases() in declaration order, rawValue()/id(), label(),
// and fromRawValue() which gives nothing for a text naming no case.
namespace menubar_display_mode {
const std::vector<MenuBarDisplayMode>& allCases();
std::string rawValue(MenuBarDisplayMode v);
inline std::string id(MenuBarDisplayMode v) { return rawValue(v); }
std::string label(MenuBarDisplayMode v);
std::string help(MenuBarDisplayMode v);
std::optional<MenuBarDisplayMode> fromRawValue(const std::string& text);
}  // namespace menubar_display_mode

namespace menubar_format {
const std::vector<MenuBarFormat>& allCases();
std::string rawValue(MenuBarFormat v);
inline std::string id(MenuBarFormat v) { return rawValue(v); }
std::string label(MenuBarFormat v);
std::optional<MenuBarFormat> fromRawValue(const std::string& text);
}  // namespace menubar_format

namespace menubar_color_theme {
const std::vector<MenuBarColorTheme>& allCases();
std::string rawValue(MenuBarColorTheme v);
inline std::string id(MenuBarColorTheme v) { return rawValue(v); }
std::string label(MenuBarColorTheme v);
std::optional<MenuBarColorTheme> fromRawValue(const std::string& text);
}  // namespace menubar_color_theme

namespace menubar_content_style {
const std::vector<MenuBarContentStyle>& allCases();
std::string rawValue(MenuBarContentStyle v);
inline std::string id(MenuBarContentStyle v) { return rawValue(v); }
std::string label(MenuBarContentStyle v);
std::optional<MenuBarContentStyle> fromRawValue(const std::string& text);
}  // namespace menubar_content_style

namespace menubar_system_chip {
const std::vector<MenuBarSystemChip>& allCases();
std::string rawValue(MenuBarSystemChip v);
inline std::string id(MenuBarSystemChip v) { return rawValue(v); }
std::string label(MenuBarSystemChip v);
std::string help(MenuBarSystemChip v);
std::string symbol(MenuBarSystemChip v);
std::optional<MenuBarSystemChip> fromRawValue(const std::string& text);
}  // namespace menubar_system_chip

struct PinnedWindow {
    std::string slug;
    std::string window;  // the window's label, its key in the provider's windowStates

    bool operator==(const PinnedWindow&) const = default;
    std::size_t hash() const;
};

// A JSON array of {"slug","window"} objects. Decoding gives nothing when the
// bytes are not such an array or any entry lacks a text member.
std::string encodePinnedWindows(const std::vector<PinnedWindow>& pins);
std::optional<std::vector<PinnedWindow>> decodePinnedWindows(const std::string& bytes);

}  // namespace corvane

template <>
struct std::hash<corvane::PinnedWindow> {
    std::size_t operator()(const corvane::PinnedWindow& p) const { return p.hash(); }
};
