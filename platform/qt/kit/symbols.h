#pragma once
// Symbol names used across the screens ("checkmark", "exclamationmark.triangle")
// mapped to freedesktop icon names, with a bundled monochrome glyph for each
// symbol the kit draws, used when the icon theme has no such icon.

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

namespace corvane::platform::Symbols {

// The freedesktop icon name, or empty when none fits.
QString themeName(const QString& symbol);
bool hasBundledGlyph(const QString& symbol);
QStringList bundledSymbols();

// The theme's icon, else the bundled glyph; a null icon for an unknown symbol.
QIcon icon(const QString& symbol);
// The bundled glyph drawn in one colour (for text-coloured symbols in either
// appearance); falls back to icon() when there is no glyph.
QIcon tintedIcon(const QString& symbol, const QColor& color, const QSize& size = QSize(16, 16));

}  // namespace corvane::platform::Symbols
