/*
 * Checks the small helpers behind the drawn parts of the kit: short window labels, colours read
 * from hex text or by name, the appearance choice, and the geometry and tint of the pace bar. They
 * are called directly with values and return plain results, so no widget is drawn. Most rows probe
 * limits, such as bad input, zero width or a value outside 0 to 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/kit/PaceBar.h"
#include "shared/kit/VisualKit.h"

using namespace corvane;

// The word "session" decides before the hours are read, so "Session 3h" gives "5h" while "Last 3h"
// gives "3h". Weekly and 7d both shorten to "wk". Text that matches no rule, such as "Daily" or an
// empty label, comes back unchanged.
TEST(VisualKitTest, ShortWindowLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"5h session", "5h"},  {"Session 3h", "5h"}, {"Weekly (all models)", "wk"}, {"7d window", "wk"},
        {"Last 3h", "3h"},     {"Per day", "24h"},   {"24H rolling", "24h"},        {"Daily", "Daily"},
        {"Opus", "Opus"},      {"", ""},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(shortWindowLabel(label), expected) << label;
}

// Exactly six hex digits are accepted, in either case, with an optional leading hash. Surrounding
// spaces and punctuation are dropped, so " 1A2B3C; " works, but a space inside is an error even
// when the length is six. The three-digit short form is refused.
TEST(VisualKitTest, HexColours) {
    auto orange = ColorHex::color(QStringLiteral("#ff8800"));
    ASSERT_TRUE(orange);
    EXPECT_EQ(orange->rgba(), QColor(255, 136, 0).rgba());
    EXPECT_EQ(orange->spec(), QColor::Rgb);
    EXPECT_EQ(ColorHex::color(QStringLiteral(" 1A2B3C; "))->rgba(), QColor(0x1A, 0x2B, 0x3C).rgba());
    for (const char* bad : {"fff", "#ff88001", "zz8800", "ff 880", "", "#"})
        EXPECT_EQ(ColorHex::color(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(ColorHex::color(std::nullopt), std::nullopt);
}

// Each named colour has a light and a dark value, and its name survives the trip to the
// enumeration and back. Appearance words are case-sensitive: resolve turns "Dark" into the system
// setting, where fromRawValue gives no value. The system setting itself has no fixed answer to
// whether the scheme is dark.
TEST(VisualKitTest, NamedColoursAndAppearanceChoice) {
    struct Row {
        const char* name;
        QColor light, dark;
    };
    const Row rows[] = {
        {"CorvaneAccent", QColor(5, 150, 105), QColor(110, 231, 183)},
        {"CorvaneAccentSecondary", QColor(0, 107, 130), QColor(57, 185, 211)},
        {"CorvaneOnAccent", QColor(255, 255, 255), QColor(0, 0, 0)},
        {"CorvaneWarning", QColor::fromRgbF(0.961f, 0.62f, 0.043f), QColor::fromRgbF(0.984f, 0.749f, 0.141f)},
    };
    for (const auto& r : rows) {
        const QString name = QString::fromLatin1(r.name);
        // Compared at 16 bits a channel, as the warning colours are given as fractions and 8-bit
        // values could hide a small difference.
        EXPECT_EQ(namedColor(name, false)->rgba64(), r.light.rgba64()) << r.name;
        EXPECT_EQ(namedColor(name, true)->rgba64(), r.dark.rgba64()) << r.name;
        EXPECT_EQ(corvane_named_color::name(*corvane_named_color::fromName(name)), name);
    }
    EXPECT_EQ(namedColor(QStringLiteral("AccentColor"), false), std::nullopt);

    EXPECT_EQ(corvane_appearance::resolve("light"), CorvaneAppearance::light);
    EXPECT_EQ(corvane_appearance::resolve("dark"), CorvaneAppearance::dark);
    EXPECT_EQ(corvane_appearance::resolve("Dark"), CorvaneAppearance::system);
    EXPECT_EQ(corvane_appearance::resolve(""), CorvaneAppearance::system);
    EXPECT_EQ(corvane_appearance::colorSchemeIsDark(CorvaneAppearance::dark), true);
    EXPECT_EQ(corvane_appearance::colorSchemeIsDark(CorvaneAppearance::light), false);
    EXPECT_EQ(corvane_appearance::colorSchemeIsDark(CorvaneAppearance::system), std::nullopt);
    EXPECT_EQ(corvane_appearance::fromRawValue("Dark"), std::nullopt);
}

namespace {
// A stand-alone copy of the names tintFor looks for. It has to accept a result type declared here,
// so the bar needs no knowledge of the type that computes the verdict.
enum class Verdict { comfortable, tight, willExhaustEarly, idle };
struct BurnResult {
    std::optional<Verdict> verdict;
};
}  // namespace

TEST(VisualKitTest, PaceBarGeometryAndTints) {
    namespace bar = pace_progress_bar;
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Fill {
        double value, width, expected;
    };
    // A fill above zero is at least 3 wide so that it stays visible: 0.001 of 200 would be 0.2 and
    // becomes 3. The bar's width still limits it, so in a bar of width 2 the fill is 2. Values
    // above 1 fill the bar, and zero, negative, NaN and infinite values leave it empty.
    const Fill fills[] = {{0.001, 200, 3}, {0.5, 200, 100}, {1.7, 200, 200}, {0.5, 2, 2}, {0.5, 0, 0},
                          {0, 200, 0},     {-0.2, 200, 0},  {nan, 200, 0},   {inf, 200, 0}};
    for (const auto& f : fills) EXPECT_EQ(bar::fillWidth(f.value, f.width), f.expected) << f.value << "@" << f.width;

    struct Marker {
        std::optional<double> elapsed;
        double width;
        std::optional<double> expected;
    };
    // The marker starts at the elapsed share of the width, 0.25 of 200 being 50, but stops 1.5
    // before the end so that it stays inside: 1.0 gives 198.5. In a bar narrower than that it sits
    // at 0. Without an elapsed share there is no marker.
    const Marker markers[] = {{std::nullopt, 200, std::nullopt}, {0.25, 200, 50.0}, {1.0, 200, 198.5},
                              {-0.1, 200, 0.0},                  {0.5, 1, 0.0}};
    for (const auto& m : markers) EXPECT_EQ(bar::markerX(m.elapsed, m.width), m.expected);
    EXPECT_EQ(bar::markerHeight(6), 9);

    // Red begins exactly at 0.4 and 0.39 is still a warning. The true flag gives the secondary
    // tint for the values tried here.
    EXPECT_EQ(bar::tint(0.4, false), KitColor::systemRed);
    EXPECT_EQ(bar::tint(0.39, false), KitColor::warning);
    EXPECT_EQ(bar::tint(-0.5, true), KitColor::secondary);
    EXPECT_EQ(bar::tint(0, true), KitColor::secondary);

    EXPECT_EQ(bar::tintFor(BurnResult{Verdict::tight}), KitColor::warning);
    EXPECT_EQ(bar::tintFor(BurnResult{Verdict::willExhaustEarly}), KitColor::systemRed);
    EXPECT_EQ(bar::tintFor(BurnResult{Verdict::idle}), KitColor::secondary);
    EXPECT_EQ(bar::tintFor(BurnResult{Verdict::comfortable}), KitColor::secondary);
    // A result without a verdict is tinted like a comfortable one.
    EXPECT_EQ(bar::tintFor(BurnResult{}), KitColor::secondary);
}
