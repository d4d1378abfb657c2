// The widget host in a Wayland session with XWayland (a headless weston
// that runs its XWayland), started with QT_QPA_PLATFORM=wayland as such a
// desktop hands it: the host runs through XWayland, and a drag the window
// manager does not carry out leaves the saved place as it was, with one
// notice that says what is true here.
#include "platform/qt/widgethost/widget_host_display.h"
#include "platform/qt/widgethost/window_system_place.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/event_wait.h"
#include "testing/test_root.h"
#include "widget/host/WidgetHostController.h"
#include "widget/tests/widget_test_app.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::widget_xwayland_test {
namespace {

class NoOpener final : public platform::UrlOpener {
public:
    bool open(const QUrl&) override { return true; }
};

class WidgetOnXWaylandTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs weston with XWayland";
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "wayland") << "the session's own choice, which the host overrides";
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "weston's XWayland";
        // As the host starts: the choice is made before the application object.
        const auto display = platform::useWidgetHostDisplay();
        EXPECT_EQ(display.platform, QStringLiteral("xcb")) << display.logLine;
        widgetTestApp();
        folder = makeTempDir("widgets");
        provider = std::make_unique<SpendTimelineProvider>(
            SpendTimelineProvider::Sources{.sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
    }
    std::unique_ptr<WidgetHostController> start() {
        return std::make_unique<WidgetHostController>(WidgetHostController::Services{
            .provider = *provider,
            .opener = opener,
            .configFolder = folder,
            .sharedDefaults = [] { return SpendEntries::sharedDefaults(); },
            .screenArea = [] { return QRect(0, 0, 1280, 900); }});
    }
    std::optional<QPoint> stored() const {
        const auto all = WidgetInstance::loadAll(folder, SpendSnapshot::load());
        return all.size() == 1 ? all[0].position : std::nullopt;
    }

    std::filesystem::path folder;
    NoOpener opener;
    std::unique_ptr<SpendTimelineProvider> provider;
};

TEST_F(WidgetOnXWaylandTest, TheHostRunsThroughXWaylandAndADragTheWindowManagerIgnoresKeepsTheSavedPlace) {
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QPoint saved(900, 24);
    WidgetInstance instance;
    instance.id = "medium-1";
    instance.family = WidgetFamily::systemMedium;
    instance.position = saved;
    ASSERT_TRUE(instance.save(folder));
    auto host = start();
    host->reloadConfigurations();
    ASSERT_EQ(host->widgetCount(), 1u);
    WidgetWindow* window = host->windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    QWidget* view = window->view();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(view, QPoint(90, 70));
    QTest::mouseMove(view, QPoint(150, 110));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 110));
    // The window manager's time to carry it out, and a little more.
    testing::runEventsFor(std::chrono::milliseconds(WidgetWindow::placeCheckMilliseconds + 800));
    const auto really = platform::windowSystemOrigin(*window);
    ASSERT_TRUE(really.has_value());
    // weston's window manager puts the window where it likes at its show
    // and leaves the move the drag asked for undone; the drag came before
    // the host knew, so it was a move of the host's own.
    EXPECT_NE(*really, saved);
    EXPECT_EQ(window->compositorMoves(), 0);
    EXPECT_FALSE(window->placesItself()) << "the window manager's refusal was seen; the next drag is its own";
    EXPECT_EQ(stored(), saved) << "a place the window manager did not carry out is never saved";
    EXPECT_EQ(host->instance("medium-1")->position, saved);
    EXPECT_EQ(window->geometry().topLeft(), *really) << "Qt is told where the window really is";
    auto* notice = qobject_cast<QMessageBox*>(host->placementNotice());
    ASSERT_NE(notice, nullptr) << "the person is told once";
    EXPECT_FALSE(notice->informativeText().contains(QStringLiteral("XWayland")))
        << "this session has XWayland: " << notice->informativeText().toStdString();
}

}  // namespace
}  // namespace corvane::widget_xwayland_test
