#pragma once
// The widget's window identity: the stable key "provider slug|window kind"
// under which a window is known across launches, snapshots and saved
// choices, the rule that turns a free label into a kind, readable names
// printed back from a key alone, and short distinct labels for a list.
//
// Pure functions over constant tables, callable from any thread. Texts are
// UTF-8 and English.

#include "shared/naming/ProviderMetricDescriptor.h"
#include "shared/naming/WindowKeyVocabulary.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The identity record of one provider window.
struct WidgetWindowDescriptor {
    std::string providerSlug;
    std::string providerName;
    std::string windowLabel;
    WindowLabelTaxonomy::OptionalText windowKey;
    WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds;

    // The stable key of the window.
    std::string id() const;
    ProviderMetricDescriptor metricDescriptor() const;

    bool operator==(const WidgetWindowDescriptor&) const = default;
    std::size_t hash() const;
};

namespace WidgetWindowLabelFormatter {

struct ParsedStableKey {
    std::string providerSlug;
    std::string windowKind;
    bool operator==(const ParsedStableKey&) const = default;
};

// Slug (as given), "|" and the kind: the taxonomy's kind of key and length
// when it has one, else the label rule below.
std::string stableKey(const std::string& providerSlug, const std::string& windowLabel,
                      const WindowLabelTaxonomy::OptionalText& windowKey,
                      WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds);

// Kind of a label, never absent: "session-5h", "weekly-sonnet",
// "codex-weekly"..., optionally followed by "-" and the label's other words,
// or all words of the label joined by "-" (empty without letters or digits).
std::string stableKind(const std::string& windowLabel);

// Lower-cased words of letters, marks and numbers ("5 h" read as "5h").
std::vector<std::string> labelTokens(const std::string& label);

// Both parts non-empty; the kind keeps any further "|".
std::optional<ParsedStableKey> parseStableKey(const std::string& key);

// Display name from a slug alone ("Claude", "Github Copilot", "Corvane").
std::string providerNameFallback(const std::string& slug);
// Stored name without " Subscription", the slug's name when nothing is left.
std::string providerShortName(const std::string& providerName, const std::string& slug);

// Readable window label of a kind ("Current session (5h)"); reads only the
// part before the first "~".
std::string fallbackWindowLabel(const std::string& kind);

// "C·Weekly" from "Claude Weekly"; "C" when there are no words.
std::string compactAccessoryLabel(const std::string& label);

// Lower-cased, "·", "(", ")", "/" and "_" read as spaces, single-spaced.
std::string normalizedLabel(const std::string& label);
// On a normalised label: "weekly", " week" or exactly "week".
bool isWeeklyLabel(const std::string& normalized);

// A short label per window ("Claude 5h", "Codex wk"), same order, all
// different: later windows get distinguishing words or a number.
std::vector<std::string> shortLabels(const std::vector<WidgetWindowDescriptor>& windows);

}  // namespace WidgetWindowLabelFormatter

namespace WidgetProgressGeometry {

inline constexpr double minimumPositiveWidth = 3.0;

// Fill width of a progress bar: 0 for a value that is not a positive finite
// number or a width that is not positive; else at least 3 points, at most
// the whole width.
double fillWidth(double totalWidth, double value);

}  // namespace WidgetProgressGeometry

}  // namespace corvane

template <>
struct std::hash<corvane::WidgetWindowDescriptor> {
    std::size_t operator()(const corvane::WidgetWindowDescriptor& d) const noexcept { return d.hash(); }
};
