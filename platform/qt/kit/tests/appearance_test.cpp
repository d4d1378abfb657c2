// Dark or light from a fake desktop portal on the private session bus, and
// from the palette when no portal states a preference.
#include <gtest/gtest.h>

#include <atomic>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QThread>

#include "kit_test_app.h"
#include "platform/qt/kit/appearance.h"

using corvane::platform::Appearance;

namespace {

class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<uint> scheme{0};
    std::atomic<bool> hasReadOne{true};

public slots:
    QDBusVariant ReadOne(const QString& ns, const QString& key) {
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne here"));
            return {};
        }
        if (!known(ns, key)) return {};
        return QDBusVariant(uint(scheme));
    }
    // The older method wraps the value in a second variant.
    QDBusVariant Read(const QString& ns, const QString& key) {
        if (!known(ns, key)) return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(scheme))));
    }
    void announce(uint value) {
        scheme = value;
        emit SettingChanged(QString::fromLatin1(Appearance::appearanceNamespace),
                            QString::fromLatin1(Appearance::colorSchemeKey), QDBusVariant(value));
    }
    void announceOther() {
        emit SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                            QDBusVariant(uint(1)));
    }

signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    bool known(const QString& ns, const QString& key) {
        if (ns == QLatin1String(Appearance::appearanceNamespace) && key == QLatin1String(Appearance::colorSchemeKey))
            return true;
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
        return false;
    }
};

// The portal answers from its own thread and connection, as a real one would.
class PortalHost {
public:
    explicit PortalHost(uint scheme, bool hasReadOne = true) {
        portal_ = new FakePortal;
        portal_->scheme = scheme;
        portal_->hasReadOne = hasReadOne;
        portal_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, portal_, &QObject::deleteLater);
        thread_.start();
        QMetaObject::invokeMethod(
            portal_,
            [this] {
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
                registered_ = bus.registerObject(QString::fromLatin1(Appearance::portalPath), portal_,
                                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                              bus.registerService(QString::fromLatin1(Appearance::portalService));
            },
            Qt::BlockingQueuedConnection);
    }
    ~PortalHost() {
        QMetaObject::invokeMethod(
            portal_, [] { QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal")); },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();  // the portal goes with its thread (finished -> deleteLater)
    }
    bool registered() const { return registered_; }
    void announce(uint value) {
        QMetaObject::invokeMethod(portal_, [this, value] { portal_->announce(value); }, Qt::BlockingQueuedConnection);
    }
    void announceOther() {
        QMetaObject::invokeMethod(portal_, [this] { portal_->announceOther(); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
    FakePortal* portal_ = nullptr;
    bool registered_ = false;
};

bool waitFor(const QSignalSpy& spy, int count) {
    QDeadlineTimer deadline(20'000);
    while (spy.count() < count && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return spy.count() >= count;
}

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    return palette;
}

QPalette lightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, QColor(20, 20, 20));
    return palette;
}


}  // namespace

TEST(AppearanceTest, PortalPreferenceDecidesAndFlipsEmitOneChangeEach) {
    kit_test::GuiApp app;
    QGuiApplication::setPalette(lightPalette());
    struct Case {
        bool hasReadOne;
        const char* what;
    };
    for (const Case c : {Case{true, "ReadOne"}, Case{false, "older Read only"}}) {
        PortalHost host(1, c.hasReadOne);
        ASSERT_TRUE(host.registered());
        Appearance appearance;
        EXPECT_TRUE(appearance.isDark()) << c.what;
        EXPECT_EQ(appearance.portalPrefersDark(), true) << c.what;

        QSignalSpy changes(&appearance, &Appearance::changed);
        host.announce(2);  // prefer light
        ASSERT_TRUE(waitFor(changes, 1)) << c.what;
        EXPECT_FALSE(appearance.isDark());
        // No flip: the same value, no preference over a light palette, another setting.
        host.announce(2);
        host.announce(0);
        host.announceOther();
        host.announce(1);
        ASSERT_TRUE(waitFor(changes, 2)) << c.what;
        EXPECT_TRUE(appearance.isDark());
        ASSERT_EQ(changes.count(), 2) << c.what;
        EXPECT_EQ(changes.at(0).at(0).toBool(), false);
        EXPECT_EQ(changes.at(1).at(0).toBool(), true);
    }
}

TEST(AppearanceTest, WithoutAPreferenceThePaletteDecides) {
    kit_test::GuiApp app;
    struct Case {
        std::optional<uint> portalScheme;  // none: no portal on the bus
        const char* what;
    };
    for (const Case c : {Case{std::nullopt, "no portal"}, Case{0u, "portal without preference"}}) {
        std::optional<PortalHost> host;
        if (c.portalScheme) host.emplace(*c.portalScheme);
        QGuiApplication::setPalette(lightPalette());
        Appearance appearance;
        EXPECT_EQ(appearance.portalPrefersDark(), std::nullopt) << c.what;
        EXPECT_FALSE(appearance.isDark()) << c.what;
        QSignalSpy changes(&appearance, &Appearance::changed);
        QGuiApplication::setPalette(darkPalette());
        EXPECT_TRUE(appearance.isDark()) << c.what;
        QGuiApplication::setPalette(darkPalette());
        EXPECT_EQ(changes.count(), 1) << c.what;
    }
    QGuiApplication::setPalette(lightPalette());
}

#include "appearance_test.moc"
