/*
 * Decides whether the desktop is dark or light and can bring the application palette into line
 * with it. The portal's answer, read once and then updated by its signal, outranks the lightness
 * of the palette. Appearance first announces a moved preference, on which AppearancePalette swaps
 * the palette, and only then works out its own answer again. Both watch the application object for
 * palette changes, so a palette set by anyone reaches them too.
 */
#include "platform/qt/kit/appearance.h"

#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace corvane::platform {

namespace {

// The portal's older Read wraps the value in one variant more than ReadOne.
std::optional<uint> schemeFrom(QVariant value) {
    // Unwraps until a plain value is left, at most four layers deep, so that odd nesting cannot
    // keep the loop going.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme;
}

// A missing portal must not hold up start-up.
constexpr int kPortalTimeoutMs = 1000;

}  // namespace

// Lightness runs from 0 to 255. The window colours of standardPalette() fall on the matching
// sides: 50 is dark, 239 is light.
bool isDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

Appearance::Appearance(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    if (bus_.isConnected()) {
        // Subscribed before the read, so a change that comes while the read is under way is still
        // delivered afterwards.
        bus_.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                     QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QDBusMessage)));
        readPortal();
    }
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    // Set without emitting, as nobody can be connected yet; users read isDark() first and then
    // follow `changed`.
    dark_ = evaluate();
}

std::optional<bool> Appearance::portalPrefersDark() const {
    // Only 1 and 2 state a preference. 0, an unknown value such as 3, and no value at all leave
    // the choice to the palette.
    if (!scheme_ || (*scheme_ != 1 && *scheme_ != 2)) return std::nullopt;
    return *scheme_ == 1;
}

void Appearance::readPortal() {
    for (const char* method : {"ReadOne", "Read"}) {
        auto call = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                   QString::fromLatin1(settingsInterface), QString::fromLatin1(method));
        call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
        const QDBusMessage reply = bus_.call(call, QDBus::Block, kPortalTimeoutMs);
        // A reply ends the search even if its value is no number; scheme_ is then empty, as
        // without a portal. An error reply leaves scheme_ as it was.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            scheme_ = schemeFrom(reply.arguments().first());
            return;
        }
        // Only an older portal without ReadOne is worth the second try.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) return;
    }
}

void Appearance::onSettingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() != 3 || args.at(0).toString() != QLatin1String(appearanceNamespace) ||
        args.at(1).toString() != QLatin1String(colorSchemeKey))
        return;
    // The stated preferences are compared, not the raw numbers: a move from 0 to 3 means none both
    // times and tells nobody.
    const std::optional<bool> before = portalPrefersDark();
    scheme_ = schemeFrom(args.at(2));
    if (portalPrefersDark() != before) emit portalPreferenceChanged();
    reevaluate();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object also sees events meant for other objects, so the receiver
    // is checked as well as the type.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) reevaluate();
    return QObject::eventFilter(watched, event);
}

bool Appearance::evaluate() const {
    if (auto portal = portalPrefersDark()) return *portal;
    // A plain QCoreApplication has no palette to ask; without a portal preference the answer is
    // then light.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return isDarkPalette(QGuiApplication::palette());
    return false;
}

void Appearance::reevaluate() {
    const bool dark = evaluate();
    if (dark == dark_) return;
    // Stored before the signal, so a slot that calls isDark() gets the new answer.
    dark_ = dark;
    emit changed(dark_);
}

QPalette standardPalette(bool dark) {
    // Both lists below fill these fields by position: a field added or moved here must be added or
    // moved in both, or every colour after it lands in the wrong role.
    struct Roles {
        QColor window, windowText, base, alternateBase, toolTipBase, toolTipText, placeholder, button, brightText,
            light, midlight, mid, darkShade, shadow, highlight, highlightedText, link, linkVisited, disabledText,
            disabledHighlight;
    };
    const Roles r = dark ? Roles{{50, 50, 50},    {240, 240, 240}, {30, 30, 30},    {42, 42, 42},   {60, 60, 60},
                                 {240, 240, 240}, {140, 140, 140}, {60, 60, 60},    {255, 107, 107}, {85, 85, 85},
                                 {70, 70, 70},    {40, 40, 40},    {25, 25, 25},    {0, 0, 0},       {47, 127, 208},
                                 {255, 255, 255}, {90, 169, 255},  {180, 140, 255}, {127, 127, 127}, {80, 80, 80}}
                         : Roles{{239, 239, 239}, {0, 0, 0},       {255, 255, 255}, {247, 247, 247}, {255, 255, 220},
                                 {0, 0, 0},       {128, 128, 128}, {239, 239, 239}, {255, 255, 255}, {255, 255, 255},
                                 {202, 202, 202}, {184, 184, 184}, {159, 159, 159}, {118, 118, 118}, {48, 140, 198},
                                 {255, 255, 255}, {0, 0, 255},     {255, 0, 255},   {190, 190, 190}, {145, 145, 145}};
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The disabled group differs in its text colours, its highlight, and its base, which takes
        // the window colour so that disabled fields look flat. The other roles are the same in all
        // three groups.
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? r.disabledText : r.windowText;
        p.setColor(group, QPalette::Window, r.window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, disabled ? r.window : r.base);
        p.setColor(group, QPalette::AlternateBase, r.alternateBase);
        p.setColor(group, QPalette::ToolTipBase, r.toolTipBase);
        p.setColor(group, QPalette::ToolTipText, r.toolTipText);
        p.setColor(group, QPalette::PlaceholderText, r.placeholder);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, r.button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, r.brightText);
        p.setColor(group, QPalette::Light, r.light);
        p.setColor(group, QPalette::Midlight, r.midlight);
        p.setColor(group, QPalette::Mid, r.mid);
        p.setColor(group, QPalette::Dark, r.darkShade);
        p.setColor(group, QPalette::Shadow, r.shadow);
        p.setColor(group, QPalette::Highlight, disabled ? r.disabledHighlight : r.highlight);
        p.setColor(group, QPalette::HighlightedText, r.highlightedText);
        p.setColor(group, QPalette::Link, r.link);
        p.setColor(group, QPalette::LinkVisited, r.linkVisited);
    }
    return p;
}

// Keeps a reference, so `appearance` must outlive this object; apply() reads it at every palette
// change from outside.
AppearancePalette::AppearancePalette(Appearance& appearance, QObject* parent)
    : QObject(parent), appearance_(appearance) {
    connect(&appearance_, &Appearance::portalPreferenceChanged, this, &AppearancePalette::apply);
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    apply();
}

// Always compares the preference with the program's own palette, not with the replacement. With a
// light program palette, a dark preference saves it and installs the dark standard one; a later
// light or absent preference agrees with the saved palette and brings it back.
void AppearancePalette::apply() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const std::optional<bool> preferred = appearance_.portalPrefersDark();
    const QPalette& own = replaced_ ? own_ : QGuiApplication::palette();
    const bool agrees = !preferred || *preferred == isDarkPalette(own);
    if (agrees) {
        if (!replaced_) return;
        // The flag changes before the palette does, so whoever asks replaced() during the change
        // event gets the new state.
        replaced_ = false;
        setApplicationPalette(own_);
        return;
    }
    // While a replacement is in place, palette() returns that one; saving it would lose the
    // program's own.
    if (!replaced_) own_ = QGuiApplication::palette();
    replaced_ = true;
    setApplicationPalette(standardPalette(*preferred));
}

// applying_ marks the change event that setPalette causes as ours. Without it the filter would
// take the standard palette for the program's own, and the real one would not come back when the
// preference goes.
void AppearancePalette::setApplicationPalette(const QPalette& palette) {
    applying_ = true;
    QGuiApplication::setPalette(palette);
    applying_ = false;
}

bool AppearancePalette::eventFilter(QObject* watched, QEvent* event) {
    // Someone else set the palette (the desktop theme, the program): it is
    // the program's own from now on.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange && !applying_) {
        // Cleared first, so that apply() takes the palette now set as the program's own instead of
        // the older saved one.
        replaced_ = false;
        apply();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane::platform

#include "moc_appearance.cpp"
