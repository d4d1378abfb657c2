/*
 * Maps names, stored strings and hex text to colours and enum values, and long window labels to
 * short ones. Lookup by colour name goes through the enum: the text is matched against the listed
 * cases, and the match then picks the light or dark value. Unknown input gives an empty optional,
 * except that the stored appearance falls back to the system and a label comes back as given.
 */
#include "shared/kit/VisualKit.h"

#include <QRegularExpression>

#include "shared/model/JsonCoding.h"

namespace corvane {

namespace corvane_named_color {

// fromName searches only this list, so a new colour must be added here as well as to the switches
// before its name can be found.
std::vector<CorvaneNamedColor> allCases() {
    using C = CorvaneNamedColor;
    return {C::accent, C::accentSecondary, C::onAccent, C::warning};
}

QString name(CorvaneNamedColor color) {
    switch (color) {
        case CorvaneNamedColor::accent: return QStringLiteral("CorvaneAccent");
        case CorvaneNamedColor::accentSecondary: return QStringLiteral("CorvaneAccentSecondary");
        case CorvaneNamedColor::onAccent: return QStringLiteral("CorvaneOnAccent");
        case CorvaneNamedColor::warning: return QStringLiteral("CorvaneWarning");
    }
    return {};
}

// The comparison is exact and case-sensitive: "corvaneaccent" finds nothing.
std::optional<CorvaneNamedColor> fromName(const QString& text) {
    for (auto c : allCases())
        if (name(c) == text) return c;
    return std::nullopt;
}

}  // namespace corvane_named_color

QColor namedColor(CorvaneNamedColor color, bool dark) {
    auto rgb = [](int r, int g, int b) { return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f); };
    switch (color) {
        case CorvaneNamedColor::accent: return dark ? rgb(110, 231, 183) : rgb(5, 150, 105);
        case CorvaneNamedColor::accentSecondary: return dark ? rgb(57, 185, 211) : rgb(0, 107, 130);
        case CorvaneNamedColor::onAccent: return dark ? QColor::fromRgbF(0, 0, 0) : QColor::fromRgbF(1, 1, 1);
        case CorvaneNamedColor::warning:
            return dark ? QColor::fromRgbF(0.984f, 0.749f, 0.141f) : QColor::fromRgbF(0.961f, 0.62f, 0.043f);
    }
    return {};
}

std::optional<QColor> namedColor(const QString& name, bool dark) {
    auto color = corvane_named_color::fromName(name);
    if (!color) return std::nullopt;
    return namedColor(*color, dark);
}

namespace corvane_appearance {

std::vector<CorvaneAppearance> allCases() {
    return {CorvaneAppearance::light, CorvaneAppearance::dark, CorvaneAppearance::system};
}

std::string rawValue(CorvaneAppearance value) {
    switch (value) {
        case CorvaneAppearance::light: return "light";
        case CorvaneAppearance::dark: return "dark";
        case CorvaneAppearance::system: return "system";
    }
    return "system";
}

std::optional<CorvaneAppearance> fromRawValue(const std::string& text) {
    return json_coding::caseForRawValue(allCases(), rawValue, text);
}

CorvaneAppearance resolve(const std::string& stored) {
    if (stored == "light") return CorvaneAppearance::light;
    if (stored == "dark") return CorvaneAppearance::dark;
    return CorvaneAppearance::system;
}

std::optional<bool> colorSchemeIsDark(CorvaneAppearance value) {
    if (value == CorvaneAppearance::light) return false;
    if (value == CorvaneAppearance::dark) return true;
    return std::nullopt;
}

}  // namespace corvane_appearance

// The tests run in order on a lowercased copy and the first hit wins, so "Session (24h)" gives
// "5h". A label with no hit, such as "Monthly", keeps its own capitals.
std::string shortWindowLabel(const std::string& label) {
    const std::string lower = QString::fromStdString(label).toLower().toStdString();
    auto has = [&](const char* part) { return lower.find(part) != std::string::npos; };
    if (has("5h") || has("session")) return "5h";
    if (has("week") || has("7d")) return "wk";
    if (has("3h")) return "3h";
    if (has("day") || has("24h")) return "24h";
    return label;
}

namespace ColorHex {

std::optional<QColor> color(const std::optional<QString>& hex) {
    if (!hex) return std::nullopt;
    const QString& text = *hex;
    qsizetype start = 0, end = text.size();
    while (start < end && !text.at(start).isLetterOrNumber()) ++start;
    while (end > start && !text.at(end - 1).isLetterOrNumber()) --end;
    const QString digits = text.mid(start, end - start);
    // Trimming leaves a letter or digit at the end, so $ cannot match ahead of a trailing newline.
    // Short "#fff" and eight-digit forms are refused.
    static const QRegularExpression sixHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!sixHex.match(digits).hasMatch()) return std::nullopt;
    // The pattern guarantees six hex digits, so the conversion cannot fail. "#1E90FF" splits into
    // 30, 144 and 255.
    const uint value = digits.toUInt(nullptr, 16);
    return QColor::fromRgbF(((value >> 16) & 0xFF) / 255.0f, ((value >> 8) & 0xFF) / 255.0f, (value & 0xFF) / 255.0f);
}

}  // namespace ColorHex

}  // namespace corvane
