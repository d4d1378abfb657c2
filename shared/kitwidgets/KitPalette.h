#pragma once
// The kit's colour roles resolved against a widget palette: text colours from
// the palette, the named colours by the palette's lightness, system colours
// with their own light and dark values.

#include <QColor>
#include <QPalette>
#include <QString>

#include "shared/kit/VisualKit.h"

namespace corvane::kit {

// Dark when the window colour is.
bool isDark(const QPalette& palette);
QColor color(KitColor role, const QPalette& palette);
QColor color(const KitTint& tint, const QPalette& palette);
// The card fill (the palette's base colour) and the card hairline.
QColor cardFill(const QPalette& palette);
QColor hairline(const QPalette& palette);

// A colour as a style sheet or rich text writes it, alpha kept (#AARRGGBB):
// name()'s #RRGGBB drops it, and the secondary text colours are translucent,
// so they would draw as opaque text colour.
QString styleSheetColor(const QColor& color);

}  // namespace corvane::kit
