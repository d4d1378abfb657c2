/*
 * Turns symbol names into icons, from the desktop's icon theme or from SVG glyphs bundled as Qt
 * resources. icon() prefers the theme and falls back to the glyph, whereas tintedIcon() prefers
 * the glyph, since it has to recolour the drawing, and keeps its results in a table for the whole
 * process. Every glyph lookup goes through glyphPath(), which registers the resources first.
 */
#include "platform/qt/kit/symbols.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <utility>

// Stays outside the namespace because Q_INIT_RESOURCE declares the resource's init function where
// it is used, and inside one the name would not match.
static void initKitSymbols() { Q_INIT_RESOURCE(kit_symbols); }

namespace corvane::platform::Symbols {

namespace {

// The keys are also what bundledSymbols() walks: a glyph without an entry here can still be drawn
// by name but is not listed.
const QHash<QString, QString>& themeNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("arrow.up.circle"), QStringLiteral("software-update-available")},
        {QStringLiteral("person.badge.key"), QStringLiteral("dialog-password")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("antenna.radiowaves.left.and.right.slash"), QStringLiteral("network-offline")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-default")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("xmark.circle"), QStringLiteral("dialog-error")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("minus"), QStringLiteral("list-remove")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-about")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("bell"), QStringLiteral("preferences-desktop-notification")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent")},
        {QStringLiteral("eye"), QStringLiteral("view-visible")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-hidden")},
        {QStringLiteral("iphone"), QStringLiteral("phone")},
        {QStringLiteral("wifi"), QStringLiteral("network-wireless")},
        {QStringLiteral("wifi.slash"), QStringLiteral("network-wireless-offline")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-wireless-disconnected")},
        {QStringLiteral("chevron.up.chevron.down"), QString()},
    };
    return names;
}

QString glyphPath(const QString& symbol) {
    // The static runs the registration once, before the first path is handed out; a resource
    // linked in from a static library may otherwise not be registered. "checkmark" becomes
    // ":/corvane/symbols/checkmark.svg".
    static const bool loaded = (initKitSymbols(), true);
    (void)loaded;
    return QStringLiteral(":/corvane/symbols/") + symbol + QStringLiteral(".svg");
}

}  // namespace

// An unknown symbol gives an empty name, which icon() takes as having no theme counterpart.
QString themeName(const QString& symbol) { return themeNames().value(symbol); }

bool hasBundledGlyph(const QString& symbol) {
    // Names are plain words and dots; no path may reach another resource.
    if (symbol.isEmpty() || symbol.contains(QLatin1Char('/'))) return false;
    return QFile::exists(glyphPath(symbol));
}

QStringList bundledSymbols() {
    QStringList out;
    for (auto it = themeNames().cbegin(); it != themeNames().cend(); ++it)
        if (hasBundledGlyph(it.key())) out.append(it.key());
    // QHash has no stable order, so the list is sorted to read the same in every run.
    out.sort();
    return out;
}

QIcon icon(const QString& symbol) {
    const QIcon bundled = hasBundledGlyph(symbol) ? QIcon(glyphPath(symbol)) : QIcon();
    const QString name = themeName(symbol);
    if (name.isEmpty()) return bundled;
    // The bundled glyph is used only when the theme lacks the name. With neither, the icon is
    // null.
    return QIcon::fromTheme(name, bundled);
}

QIcon tintedIcon(const QString& symbol, const QColor& color, const QSize& size) {
    // Without a glyph there is nothing to recolour, so the theme's icon comes back in its own
    // colours, whatever `color` and `size` say.
    if (!hasBundledGlyph(symbol)) return icon(symbol);
    // Every row and draft asks for the same few: one drawing each, shared.
    // Never destroyed, so no pixmap is freed after the application is gone.
    static auto& drawn = *new QHash<QString, QIcon>;
    // Part of the key because the pixmap a QIcon renders can depend on the application's ratio.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Everything that shapes the drawing is in the key, alpha included: an opaque red 16x16
    // checkmark at ratio 1 is "checkmark|ffff0000|16x16|1". Leaving a part out would hand one
    // caller another's icon.
    const QString key = QStringLiteral("%1|%2|%3x%4|%5")
                            .arg(symbol, QString::number(color.rgba(), 16), QString::number(size.width()),
                                 QString::number(size.height()), QString::number(ratio));
    if (const auto found = drawn.constFind(key); found != drawn.cend()) return *found;
    QIcon result;
    const QIcon glyph(glyphPath(symbol));
    // At an application ratio of 1, a 16x16 request draws 16 and 32 pixels across; the second is
    // marked ratio 2, so it covers the same area with finer detail on dense screens.
    for (int scale : {1, 2}) {
        // Painted as an image and copied out, so no paint engine stays with the icon.
        QImage image = glyph.pixmap(size * scale).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // SourceIn keeps the glyph's alpha and replaces its colour, so soft edges stay soft;
            // this is why the image needs an alpha format. The inner block ends the painter before
            // the image is copied.
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
        QPixmap pixmap = QPixmap::fromImage(std::as_const(image));
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    // Caps the table: when a new key finds 512 entries, all go and it starts over with one. Icons
    // already handed out stay valid, as QIcon shares its data by reference count.
    if (drawn.size() >= 512) drawn.clear();
    drawn.insert(key, result);
    return result;
}

}  // namespace corvane::platform::Symbols
