#pragma once
// Shared look and vocabulary: the named colour palette, the stored appearance
// choice, screen metrics, short window labels, colours written as hex text and
// the refresh-interval notice name. Pure; callable from any thread.

#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QString>

namespace corvane {

// The application's own colours, each with a light and a dark value.
enum class CorvaneNamedColor { accent, accentSecondary, onAccent, warning };

namespace corvane_named_color {
std::vector<CorvaneNamedColor> allCases();
// "CorvaneAccent", "CorvaneAccentSecondary", "CorvaneOnAccent", "CorvaneWarning".
QString name(CorvaneNamedColor color);
std::optional<CorvaneNamedColor> fromName(const QString& name);
}  // namespace corvane_named_color

QColor namedColor(CorvaneNamedColor color, bool dark);
std::optional<QColor> namedColor(const QString& name, bool dark);

// The colours the kit draws with. Views resolve them against their palette
// (see kitwidgets/KitPalette.h); view models hand them out as roles.
enum class KitColor {
    primary,
    secondary,
    quaternary,
    accent,
    accentSecondary,
    onAccent,
    warning,
    systemRed,
    systemYellow,
    systemGreen,
    systemOrange,
};

struct KitTint {
    KitColor color = KitColor::primary;
    double opacity = 1;
    bool operator==(const KitTint&) const = default;
};

// The stored appearance choice.
enum class CorvaneAppearance { light, dark, system };

namespace corvane_appearance {
inline constexpr const char* defaultsKey = "corvane.appearance";
std::vector<CorvaneAppearance> allCases();
std::string rawValue(CorvaneAppearance value);
inline std::string id(CorvaneAppearance value) { return rawValue(value); }
std::optional<CorvaneAppearance> fromRawValue(const std::string& text);
// "light" and "dark" exactly; anything else follows the system.
CorvaneAppearance resolve(const std::string& stored);
// True for dark, false for light, none to follow the system.
std::optional<bool> colorSchemeIsDark(CorvaneAppearance value);
}  // namespace corvane_appearance

// Layout metrics of the screen design, in pixels.
namespace CorvaneVariantA {
inline constexpr int contentMaxWidth = 720;
inline constexpr int heroRadius = 24;
inline constexpr int groupRadius = 20;
inline constexpr int rowRadius = 18;
}  // namespace CorvaneVariantA

// "5h", "wk", "3h", "24h", or the label unchanged.
std::string shortWindowLabel(const std::string& label);

namespace ColorHex {
// Six hex digits after trimming non-alphanumerics from both ends; opaque sRGB.
std::optional<QColor> color(const std::optional<QString>& hex);
}  // namespace ColorHex

// Posted (no object) whenever the refresh interval setting changes.
inline constexpr const char* kCorvaneRefreshIntervalChanged = "corvaneRefreshIntervalChanged";

}  // namespace corvane
