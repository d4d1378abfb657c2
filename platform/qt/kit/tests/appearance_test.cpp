// Dark or light from a fake desktop portal on the private session bus, and
// from the palette when no portal states a preference.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include "kit_test_app.h"
#include "platform/qt/kit/appearance.h"
#include "testing/fake_desktop_portal.h"

using corvane::platform::Appearance;
using corvane::platform::AppearancePalette;
using PortalHost = corvane::testing::FakePortalHost;

namespace {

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

TEST(AppearanceTest, ApplicationPaletteFollowsThePreferenceAndComesBack) {
    kit_test::GuiApp app;
    const auto window = [] { return QGuiApplication::palette().color(QPalette::Window); };
    QGuiApplication::setPalette(lightPalette());
    PortalHost host(1);
    ASSERT_TRUE(host.registered());
    Appearance appearance;
    AppearancePalette palette(appearance);
    EXPECT_TRUE(palette.replaced());
    EXPECT_TRUE(corvane::platform::isDarkPalette(QGuiApplication::palette()));
    EXPECT_TRUE(appearance.isDark());

    QSignalSpy changes(&appearance, &Appearance::changed);
    QSignalSpy preferences(&appearance, &Appearance::portalPreferenceChanged);
    host.announce(2);  // prefer light: the program's own palette again
    ASSERT_TRUE(waitFor(changes, 1));
    EXPECT_FALSE(palette.replaced());
    EXPECT_EQ(window(), QColor(240, 240, 240));
    EXPECT_FALSE(appearance.isDark());

    host.announce(1);
    ASSERT_TRUE(waitFor(changes, 2));
    EXPECT_TRUE(palette.replaced());
    EXPECT_TRUE(corvane::platform::isDarkPalette(QGuiApplication::palette()));

    host.announce(0);  // no preference: the own palette decides again
    ASSERT_TRUE(waitFor(changes, 3));
    EXPECT_FALSE(palette.replaced());
    EXPECT_EQ(window(), QColor(240, 240, 240));
    EXPECT_FALSE(appearance.isDark());
    EXPECT_EQ(changes.count(), 3) << "one change per flip, the palette's own events included";

    // An own palette of the preferred kind stays.
    QGuiApplication::setPalette(darkPalette());
    ASSERT_EQ(changes.count(), 4);
    const int before = preferences.count();
    host.announce(1);
    ASSERT_TRUE(waitFor(preferences, before + 1));
    EXPECT_FALSE(palette.replaced());
    EXPECT_EQ(window(), QColor(30, 30, 30));

    // A palette set by someone else becomes the program's own: still replaced
    // while it disagrees, and back when the preference goes.
    host.announce(2);
    ASSERT_TRUE(waitFor(changes, 5));
    EXPECT_TRUE(palette.replaced());
    QGuiApplication::setPalette(darkPalette());
    EXPECT_TRUE(palette.replaced());
    EXPECT_FALSE(corvane::platform::isDarkPalette(QGuiApplication::palette()));
    host.announce(0);
    ASSERT_TRUE(waitFor(changes, 6));
    EXPECT_FALSE(palette.replaced());
    EXPECT_EQ(window(), QColor(30, 30, 30));
    EXPECT_EQ(changes.count(), 6);
    QGuiApplication::setPalette(lightPalette());
}
