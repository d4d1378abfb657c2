#include "platform/qt/kit/appearance.h"

#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace corvane::platform {

namespace {

// The portal's older Read wraps the value in one variant more than ReadOne.
std::optional<uint> schemeFrom(QVariant value) {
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

bool isDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

Appearance::Appearance(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    if (bus_.isConnected()) {
        bus_.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                     QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QDBusMessage)));
        readPortal();
    }
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    dark_ = evaluate();
}

std::optional<bool> Appearance::portalPrefersDark() const {
    if (!scheme_ || (*scheme_ != 1 && *scheme_ != 2)) return std::nullopt;
    return *scheme_ == 1;
}

void Appearance::readPortal() {
    for (const char* method : {"ReadOne", "Read"}) {
        auto call = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                   QString::fromLatin1(settingsInterface), QString::fromLatin1(method));
        call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
        const QDBusMessage reply = bus_.call(call, QDBus::Block, kPortalTimeoutMs);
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
    scheme_ = schemeFrom(args.at(2));
    reevaluate();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) reevaluate();
    return QObject::eventFilter(watched, event);
}

bool Appearance::evaluate() const {
    if (auto portal = portalPrefersDark()) return *portal;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return isDarkPalette(QGuiApplication::palette());
    return false;
}

void Appearance::reevaluate() {
    const bool dark = evaluate();
    if (dark == dark_) return;
    dark_ = dark;
    emit changed(dark_);
}

}  // namespace corvane::platform
