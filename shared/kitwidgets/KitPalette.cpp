/*
 * Turns colour roles into concrete colours for whichever palette the caller passes in, keeping no
 * state of its own. Text roles are the palette's window text, some at reduced opacity, while named
 * and system colours pick a light or dark value from isDark(). Tints go through the same role
 * lookup, so a tint's opacity multiplies the alpha the role already has.
 */
#include "shared/kitwidgets/KitPalette.h"

#include "platform/qt/kit/appearance.h"
#include "shared/kit/Bento.h"

namespace corvane::kit {

namespace {
// Scales the existing alpha instead of replacing it: with opaque text, secondary at a tint opacity
// of 0.5 ends at 0.6 * 0.5 = 0.3.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}
}  // namespace

bool isDark(const QPalette& palette) { return platform::isDarkPalette(palette); }

QColor color(KitColor role, const QPalette& palette) {
    const bool dark = isDark(palette);
    const QColor text = palette.color(QPalette::WindowText);
    switch (role) {
        case KitColor::primary: return text;
        case KitColor::secondary: return withAlpha(text, 0.6);
        case KitColor::quaternary: return withAlpha(text, dark ? 0.16 : 0.1);
        case KitColor::accent: return namedColor(CorvaneNamedColor::accent, dark);
        case KitColor::accentSecondary: return namedColor(CorvaneNamedColor::accentSecondary, dark);
        case KitColor::onAccent: return namedColor(CorvaneNamedColor::onAccent, dark);
        case KitColor::warning: return namedColor(CorvaneNamedColor::warning, dark);
        case KitColor::systemRed: return dark ? QColor(255, 99, 90) : QColor(220, 40, 32);
        case KitColor::systemYellow: return dark ? QColor(255, 212, 38) : QColor(240, 190, 0);
        case KitColor::systemGreen: return dark ? QColor(58, 210, 95) : QColor(40, 170, 70);
        case KitColor::systemOrange: return dark ? QColor(255, 159, 10) : QColor(201, 104, 0);
    }
    // A role without a case above falls back to the plain text colour.
    return text;
}

QColor color(const KitTint& tint, const QPalette& palette) { return withAlpha(color(tint.color, palette), tint.opacity); }

QColor cardFill(const QPalette& palette) { return palette.color(QPalette::Base); }

QColor hairline(const QPalette& palette) { return color(CorvaneBento::hairlineColor, palette); }

QString styleSheetColor(const QColor& color) { return color.name(QColor::HexArgb); }

}  // namespace corvane::kit
