// The widget host where the platform lets no client place its windows: a
// headless weston without XWayland. A drag goes to the compositor and the
// widget's saved place stays as it was; the person is told once, ever. And
// the host's choice of XWayland from the session's environment.
#include "platform/qt/widgethost/widget_host_display.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/test_root.h"
#include "widget/host/WidgetHostController.h"
#include "widget/tests/widget_test_app.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::widget_wayland_test {
namespace {

// Reports success without opening anything, so a host under test can't start a browser.
class NoOpener final : public platform::UrlOpener {
public:
    bool open(const QUrl&) override { return true; }
};

// Holds what the hosts of a test share: the folder, the opener and the provider. Hosts are local
// to the test body, so they are gone before these members are destroyed.
class WidgetOnWaylandTest : public testing::IsolatedStorageTest {
protected:
    // The order matters: storage is isolated before anything can read settings, and the
    // application must exist before platformName() can tell which platform was loaded. A skip
    // returns from here with provider still null; GoogleTest then doesn't run the test body, which
    // would dereference it.
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        widgetTestApp();
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            GTEST_SKIP() << "needs the weston display, not " << QGuiApplication::platformName().toStdString();
        folder = makeTempDir("widgets");
        provider = std::make_unique<SpendTimelineProvider>(
            SpendTimelineProvider::Sources{.sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
    }
    // Each call makes a new host over the same folder, so a second call stands for the next
    // launch. The windows are there only after reloadConfigurations().
    std::unique_ptr<WidgetHostController> start() {
        return std::make_unique<WidgetHostController>(WidgetHostController::Services{
            .provider = *provider,
            .opener = opener,
            .configFolder = folder,
            .sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
    }

    std::filesystem::path folder;
    NoOpener opener;
    std::unique_ptr<SpendTimelineProvider> provider;
};

TEST_F(WidgetOnWaylandTest, TheSavedPlaceSurvivesADragThatCannotMoveTheWindow) {
    WidgetInstance instance;
    instance.id = "medium-1";
    instance.family = WidgetFamily::systemMedium;
    instance.position = QPoint(300, 220);
    // Saved before the host starts, since the host learns of the widget from this folder.
    ASSERT_TRUE(instance.save(folder));
    auto host = start();
    host->reloadConfigurations();
    ASSERT_EQ(host->widgetCount(), 1u);
    WidgetWindow* window = host->windows().front();
    // The window has to be on screen before the drag, or the compositor would have no surface to
    // move.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* notice = qobject_cast<QMessageBox*>(host->placementNotice());
    ASSERT_NE(notice, nullptr) << "the person is told the desktop places the widgets";
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("no XWayland")))
        << "and why, here: " << notice->informativeText().toStdString();

    QWidget* view = window->view();
    // Two steps of 60 by 40 pixels, well past Qt's default drag distance. Both belong to one drag,
    // so the compositor must be asked once, not once per step.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(view, QPoint(90, 70));
    QTest::mouseMove(view, QPoint(150, 110));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 110));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->compositorMoves(), 1) << "the drag goes to the compositor's own move";
    // The place is checked twice, in the file and in the host's memory, because a wrong value in
    // either could be written or shown later.
    const auto stored = WidgetInstance::loadAll(folder, SpendSnapshot::load());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].position, QPoint(300, 220));
    EXPECT_EQ(host->instance("medium-1")->position, QPoint(300, 220));

    // The next start says nothing again.
    host.reset();
    // The first host is destroyed by now, so the fact that the notice was shown has to outlive the
    // object that showed it.
    auto again = start();
    again->reloadConfigurations();
    ASSERT_EQ(again->widgetCount(), 1u);
    EXPECT_EQ(again->placementNotice(), nullptr);
    EXPECT_EQ(WidgetInstance::loadAll(folder, SpendSnapshot::load())[0].position, QPoint(300, 220));
}

// The environment is passed in as an object, so the test needs no display and leaves the process's
// own variables alone.
TEST(WidgetHostDisplayTest, XWaylandIsTakenWhereTheWaylandSessionHasIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> environment;
        // Empty when the host chooses no platform itself. That alone doesn't say whether windows
        // can be placed: on X11 it is empty and placement works, on Wayland alone it is empty and
        // placement doesn't.
        std::optional<QString> platform;
        bool placesWindows;
        // Only a part of the log line, so its wording may change around it.
        const char* logged;
    };
    const Case cases[] = {
        {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, QStringLiteral("xcb"), true,
         "through XWayland"},
        {"Wayland told by the session type", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, QStringLiteral("xcb"),
         true, "through XWayland"},
        {"Wayland alone", {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt, false, "without XWayland"},
        {"X11", {{"DISPLAY", ":0"}}, std::nullopt, true, "on X11"},
        // A Wayland desktop names its platform for every program; XWayland still wins.
        {"the Wayland platform named", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}},
         QStringLiteral("xcb"), true, "through XWayland"},
        {"the Wayland platform named, more than one", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"},
                                                       {"QT_QPA_PLATFORM", "wayland-egl;xcb"}},
         QStringLiteral("xcb"), true, "through XWayland"},
        {"the Wayland platform named, no XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}},
         std::nullopt, false, "without XWayland"},
        // Any other platform named stands: a test's offscreen, an X11 choice.
        {"another platform named", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "offscreen"}},
         std::nullopt, true, "QT_QPA_PLATFORM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.environment) environment.insert(name, value);
        const auto display = platform::chooseWidgetHostDisplay(environment);
        EXPECT_EQ(display.platform, c.platform);
        EXPECT_EQ(display.placesWindows, c.placesWindows);
        EXPECT_NE(display.logLine.find(c.logged), std::string::npos) << display.logLine;
    }
}

}  // namespace
}  // namespace corvane::widget_wayland_test
