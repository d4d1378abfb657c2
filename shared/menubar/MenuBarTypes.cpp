/*
 * Maps the menu bar's enumerations to their stored texts, labels, help and symbol names and back,
 * and the pinned window list to JSON and back. Each enumeration has one constant table whose row
 * number is the enumerator's number, so both directions index or scan the same rows. A macro
 * stamps out the shared functions per namespace; help and symbol are written by hand for the sets
 * that offer them.
 */
#include "shared/menubar/MenuBarTypes.h"

#include <functional>

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

// The raw text is what gets stored, so changing one orphans values saved earlier; labels can be
// reworded freely. Help and symbol default to an empty text, not null, so a std::string can be
// built from them.
struct CaseText {
    const char* raw;
    const char* label;
    const char* help = "";
    const char* symbol = "";
};

// Compares whole texts, case included, and casts the row number: "percent_only" is row 1 of
// kFormats, which gives MenuBarFormat::percentOnly.
template <class E, std::size_t N>
std::optional<E> lookup(const CaseText (&table)[N], const std::string& text) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == table[i].raw) return static_cast<E>(i);
    return std::nullopt;
}

template <class E, std::size_t N>
std::vector<E> casesOf(const CaseText (&)[N]) {
    std::vector<E> all;
    for (std::size_t i = 0; i < N; ++i) all.push_back(static_cast<E>(i));
    return all;
}

// Rows must stand in the enumerators' declaration order, here and in the tables below. Nothing
// checks this: two swapped rows would still build, but saved texts would read back as the wrong
// case.
const CaseText kDisplayModes[] = {
    {"budget_total", "Monthly budget total",
     "Today's behavior - total spend across all providers vs monthly budget."},
    {"specific_window", "Specific provider window",
     "Pick a single subscription window (e.g. Claude 5h session, OpenAI weekly) and pin its percent to the tray."},
    {"most_recent_change", "Most recently changed window",
     "Auto-pick whichever provider window had the biggest jump since the previous refresh."},
};
const CaseText kFormats[] = {
    {"dot_only", "Dot only"},       {"percent_only", "Percent only"},   {"short_label", "Short label"},
    {"long_label", "Long label"},   {"symbol", "Symbol + percent"},     {"custom_template", "Custom template"},
};
const CaseText kThemes[] = {
    {"traffic_light", "Traffic light (green / orange / red)"},
    {"monochrome", "Monochrome"},
    {"accent", "Accent color"},
};
const CaseText kStyles[] = {{"compact", "Compact"}, {"bento", "Bento"}, {"gauge", "Gauge"}};
const CaseText kChips[] = {
    {"budget_total_dollar", "Monthly spend ($)", "Total monthly AI spend in dollars across every enabled provider.",
     "dollarsign.circle"},
    {"budget_total_percent", "Monthly spend (% of budget)", "Same total, expressed as percent of your monthly budget.",
     "percent"},
    {"budget_remaining_dollar", "Budget remaining ($)", "How much of your budget is still uncommitted this month.",
     "banknote"},
    {"api_spend_total_dollar", "API spend total ($)", "Pay-as-you-go API spend MTD only (subscriptions excluded).",
     "network"},
    {"subscriptions_total_dollar", "Subscriptions total ($)", "Sum of all enabled subscription monthly fees.",
     "creditcard"},
    {"days_left_in_month", "Days left in month", "Days until the natural month rolls over.", "calendar"},
    {"most_recent_change_chip", "Most recently changed window",
     "Whichever subscription window had the biggest delta since the previous refresh.", "arrow.up.right"},
};

}  // namespace

// The case list is built on first use and then shared by reference. rawValue and label index
// without a bounds check, so v must be a declared enumerator with a row in the table.
#define CORVANE_MENUBAR_ENUM_BASICS(ns, E, table)                                                      \
    namespace ns {                                                                                     \
    const std::vector<E>& allCases() {                                                                 \
        static const std::vector<E> all = casesOf<E>(table);                                           \
        return all;                                                                                    \
    }                                                                                                  \
    std::string rawValue(E v) { return table[static_cast<std::size_t>(v)].raw; }                       \
    std::string label(E v) { return table[static_cast<std::size_t>(v)].label; }                        \
    std::optional<E> fromRawValue(const std::string& text) { return lookup<E>(table, text); }          \
    }

CORVANE_MENUBAR_ENUM_BASICS(menubar_display_mode, MenuBarDisplayMode, kDisplayModes)
CORVANE_MENUBAR_ENUM_BASICS(menubar_format, MenuBarFormat, kFormats)
CORVANE_MENUBAR_ENUM_BASICS(menubar_color_theme, MenuBarColorTheme, kThemes)
CORVANE_MENUBAR_ENUM_BASICS(menubar_content_style, MenuBarContentStyle, kStyles)
CORVANE_MENUBAR_ENUM_BASICS(menubar_system_chip, MenuBarSystemChip, kChips)
#undef CORVANE_MENUBAR_ENUM_BASICS

std::string menubar_display_mode::help(MenuBarDisplayMode v) { return kDisplayModes[static_cast<std::size_t>(v)].help; }
std::string menubar_system_chip::help(MenuBarSystemChip v) { return kChips[static_cast<std::size_t>(v)].help; }
std::string menubar_system_chip::symbol(MenuBarSystemChip v) { return kChips[static_cast<std::size_t>(v)].symbol; }

std::size_t PinnedWindow::hash() const {
    const std::size_t a = std::hash<std::string>{}(slug);
    // The slug's hash enters again in shifted form, so the two fields are not interchangeable.
    // Equal pins hash alike, as unordered containers need.
    return a ^ (std::hash<std::string>{}(window) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

std::string encodePinnedWindows(const std::vector<PinnedWindow>& pins) {
    // An explicit array makes an empty list dump as "[]"; a default json value would dump as null,
    // which decodePinnedWindows refuses.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& pin : pins) array.push_back({{"slug", pin.slug}, {"window", pin.window}});
    // Texts that are not UTF-8 make dump() throw; the caller keeps the old value then.
    return array.dump();
}

std::optional<std::vector<PinnedWindow>> decodePinnedWindows(const std::string& bytes) {
    // The false turns exceptions off: malformed text comes back as a discarded value instead.
    const auto parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    std::vector<PinnedWindow> pins;
    for (const auto& entry : parsed) {
        // One bad entry rejects the whole list, so the caller never gets a partial one.
        if (!entry.is_object()) return std::nullopt;
        const auto slug = entry.find("slug");
        const auto window = entry.find("window");
        if (slug == entry.end() || window == entry.end() || !slug->is_string() || !window->is_string())
            return std::nullopt;
        pins.push_back({slug->get<std::string>(), window->get<std::string>()});
    }
    // "[]" gives an empty list, which is not the same as nothing. Order and duplicates stay as
    // stored.
    return pins;
}

}  // namespace corvane
