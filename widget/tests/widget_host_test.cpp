// The desktop host on a real display (Xvfb) and session bus, with an
// injected clock: one reload signal gives exactly one new timeline, so does
// one replacement of the snapshot file, the shown entry moves on at its date, snapshot replacements while the host
// reads never show a torn or empty entry, and a click on a medium row
// opens that provider's link. Also the three families over the sample
// snapshot (saved as a screenshot when CORVANE_WIDGET_SHOTS names a folder).
#include "widget/host/WidgetHostController.h"

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <fstream>

#include <QAccessible>
#include <QDBusConnection>
#include <QProcess>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "platform/base/atomic_file.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "platform/qt/widgethost/widget_host.h"
#include "platform/qt/widgethost/widget_reload_listener.h"
#include "platform/qt/widgethost/window_system_place.h"
#include "shared/kit/DeepLinkRoute.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/damaged_files.h"
#include "testing/english_locale.h"
#include "testing/event_wait.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"
#include "platform/qt/session/widget_host_login_item.h"
#include "widget/host/WidgetHostSession.h"
#include "widget/tests/widget_test_app.h"

namespace corvane {
namespace {

const Date kStart = dateFromSecondsSince1970(1'800'000'000);

QApplication& displayApp() {
    // Each test runs in a process of its own: the host tests take the
    // virtual display, the others stay offscreen.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    return widgetTestApp();
}

class CountingProvider final : public TimelineProvider {
public:
    explicit CountingProvider(TimelineProvider& inner) : inner_(inner) {}
    SpendEntry placeholder(const TimelineContext& c) override { return inner_.placeholder(c); }
    SpendEntry snapshot(const WidgetDisplayIntent& i, const TimelineContext& c) override { return inner_.snapshot(i, c); }
    Timeline timeline(const WidgetDisplayIntent& i, const TimelineContext& c) override {
        ++timelines;
        return inner_.timeline(i, c);
    }
    int timelines = 0;

private:
    TimelineProvider& inner_;
};

class RecordingOpener final : public platform::UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

class WidgetHostTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        displayApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs the Xvfb display";
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        snapshotFile = *SpendSnapshot::snapshotURL();
        ASSERT_TRUE(SpendEntries::writeDemoSnapshot(kStart, true));
        provider = std::make_unique<SpendTimelineProvider>(SpendTimelineProvider::Sources{
            .clock = [this] { return now; },
            .sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
        counting = std::make_unique<CountingProvider>(*provider);
        host = std::make_unique<WidgetHostController>(WidgetHostController::Services{
            .provider = *counting,
            .opener = opener,
            .clock = [this] { return now; },
            .configFolder = makeTempDir("widgets"),
            .snapshotFile = snapshotFile,
            .sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
    }
    void TearDown() override { host.reset(); }

    WidgetWindow* place(const std::string& id, WidgetFamily family, QPoint at = {40, 40}) {
        WidgetInstance instance;
        instance.id = id;
        instance.family = family;
        instance.position = at;
        auto* window = host->addWidget(std::move(instance));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    template <class Done>
    static bool waitFor(Done done, int ms = 20'000) {
        return testing::runEventsUntil(done, std::chrono::milliseconds(ms));
    }
    static void settle(int ms) { testing::runEventsFor(std::chrono::milliseconds(ms)); }

    Date now = kStart;
    std::filesystem::path snapshotFile;
    RecordingOpener opener;
    std::unique_ptr<SpendTimelineProvider> provider;
    std::unique_ptr<CountingProvider> counting;
    std::unique_ptr<WidgetHostController> host;
};

TEST_F(WidgetHostTest, OneReloadSignalGivesExactlyOneTimelineRequest) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    platform::WidgetReloadListener listener;
    ASSERT_TRUE(listener.isListening());
    QObject::connect(&listener, &platform::WidgetReloadListener::reloadRequested, host.get(),
                     &WidgetHostController::scheduleReload);
    place("medium-1", WidgetFamily::systemMedium);
    ASSERT_EQ(counting->timelines, 1);  // the first timeline

    ASSERT_TRUE(platform::WidgetHost::reloadAllTimelines());
    ASSERT_TRUE(waitFor([&] { return counting->timelines >= 2; }));
    settle(1500);  // long past the coalescing span: nothing else follows
    EXPECT_EQ(counting->timelines, 2);
    EXPECT_EQ(host->timelineRequests(), 2);
}

TEST_F(WidgetHostTest, AReplacedSnapshotFileGivesOneNewTimeline) {
    place("medium-1", WidgetFamily::systemMedium);
    settle(400);
    ASSERT_EQ(counting->timelines, 1);
    // Other files beside the snapshot do not count.
    ASSERT_TRUE(platform::writeFileAtomically(snapshotFile.parent_path() / "hourly-usage.json", "{}"));
    settle(800);
    EXPECT_EQ(counting->timelines, 1);
    ASSERT_TRUE(SpendEntries::writeDemoSnapshot(kStart + std::chrono::minutes(5), false));
    ASSERT_TRUE(waitFor([&] { return counting->timelines >= 2; }));
    settle(800);
    EXPECT_EQ(counting->timelines, 2);
    EXPECT_EQ(host->shownEntry("medium-1")->writtenAt, kStart + std::chrono::minutes(5));
}

TEST_F(WidgetHostTest, TheShownEntryChangesAtItsDate) {
    place("medium-1", WidgetFamily::systemMedium);
    const auto timeline = provider->timeline(host->instance("medium-1")->configuration, {});
    ASSERT_GE(timeline.entries.size(), 3u);
    const Date second = timeline.entries[1].date;
    EXPECT_EQ(host->shownEntry("medium-1")->date, kStart);
    // The timer is set for the next entry's date.
    const auto wake = host->nextWakeMilliseconds();
    ASSERT_TRUE(wake);
    EXPECT_EQ(*wake, std::chrono::duration_cast<std::chrono::milliseconds>(second - kStart).count());

    now = second - std::chrono::milliseconds(1);
    host->evaluate();
    EXPECT_EQ(host->shownEntry("medium-1")->date, kStart);
    now = second;
    host->evaluate();
    EXPECT_EQ(host->shownEntry("medium-1")->date, second);
    // Between entries the minute redraw moves the texts' moment on.
    now = second + std::chrono::seconds(150);
    host->tick();
    EXPECT_EQ(host->windows()[0]->view()->displayDate(), second + std::chrono::seconds(120));
    // Past the last entry a new timeline is asked for, once.
    const int before = counting->timelines;
    now = timeline.reloadAfter + std::chrono::seconds(1);
    host->evaluate();
    host->evaluate();
    EXPECT_EQ(counting->timelines, before + 1);
    EXPECT_EQ(host->shownEntry("medium-1")->date, now);
}

TEST_F(WidgetHostTest, SnapshotReplacedWhileTheHostReadsNeverShowsATornOrEmptyEntry) {
    place("medium-1", WidgetFamily::systemMedium);
    std::set<long long> written;
    for (int i = 0; i < 200; ++i) written.insert(std::llround(secondsSince1970(kStart)) + i);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            if (!SpendEntries::writeDemoSnapshot(kStart + std::chrono::seconds(i), i % 2 == 0)) ++failures;
        done = true;
    });
    int reads = 0, bad = 0;
    std::set<long long> seen;
    while (!done || reads < 20) {
        host->reloadAll();
        QCoreApplication::processEvents();  // the watcher's reloads too
        ++reads;
        const SpendEntry* shown = host->shownEntry("medium-1");
        const long long at = std::llround(secondsSince1970(shown->writtenAt));
        if (!shown->hasData || !written.count(at) || shown->customWindowRows.empty() || shown->spendUSD != 138.4)
            ++bad;
        seen.insert(at);
    }
    writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_GT(seen.size(), 1u);  // the reads did fall between the writes
}

TEST_F(WidgetHostTest, AClickOnAMediumRowOpensTheProviderLink) {
    auto* window = place("medium-1", WidgetFamily::systemMedium);
    auto* view = window->view();
    view->repaint();
    const QUrl claude = CorvaneDeepLinkRoute::providerURL(QStringLiteral("claude-subscription"));
    std::optional<QPoint> row;
    for (int y = 0; y < view->height() && !row; y += 2)
        for (int x = 0; x < view->width() && !row; x += 4)
            if (view->linkAt({x, y}) == claude) row = QPoint(x, y);
    ASSERT_TRUE(row) << "no Claude row on the medium widget";
    QTest::mouseClick(view, Qt::LeftButton, {}, *row);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], claude);
    // Elsewhere the widget's own link.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 2, view->height() - 2));
    ASSERT_EQ(opener.opened.size(), 2u);
    EXPECT_EQ(opener.opened[1], view->tapURL());
}

// A placed widget from the keyboard, once it has the focus: the Menu key and
// Shift+F10 open the same menu as the right button, Return, Enter and Space
// open the widget's own link, other keys do nothing.
TEST_F(WidgetHostTest, TheKeyboardOpensAWidgetsMenuAndItsLink) {
    const testing::ScopedEnglishLocale english;
    auto* window = place("small-1", WidgetFamily::systemSmall);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The keyboard is on the widget's view, the button a screen reader names.
    ASSERT_EQ(QApplication::focusWidget(), window->view());
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool menu;
        bool link;
    };
    const Press presses[] = {
        {Qt::Key_Menu, Qt::NoModifier, true, false},   {Qt::Key_F10, Qt::ShiftModifier, true, false},
        {Qt::Key_Return, Qt::NoModifier, false, true}, {Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {Qt::Key_Space, Qt::NoModifier, false, true},  {Qt::Key_F10, Qt::NoModifier, false, false},
        {Qt::Key_A, Qt::NoModifier, false, false},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(QKeySequence(press.key | press.modifiers).toString().toStdString());
        opener.opened.clear();
        QStringList shown;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) shown << action->text();
                menu->close();
            }
        });
        QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
        settle(50);
        if (press.menu)
            EXPECT_EQ(shown, (QStringList{QStringLiteral("Edit Widget…"), QStringLiteral("Remove Widget"), QString(),
                                          QStringLiteral("Add Widget")}));
        else
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        if (press.link) {
            ASSERT_EQ(opener.opened.size(), 1u);
            EXPECT_EQ(opener.opened[0], window->view()->tapURL());
        } else {
            EXPECT_TRUE(opener.opened.empty());
        }
    }
}

// A screen reader's side of the host: a real accessibility bus of the
// desktop's own (its launcher on the test's session bus, its files in the
// test's runtime folder) with Qt's bridge on it, so the parts a reader is
// told about are what another process asks the host for.
class WidgetReaderTest : public WidgetHostTest {
protected:
    void SetUp() override {
        runtime = makeTempDir("runtime");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        launcher.setProgram(QStringLiteral("/usr/libexec/at-spi-bus-launcher"));
        launcher.start();
        ASSERT_TRUE(launcher.waitForStarted(5000)) << "at-spi2-core's bus launcher";
        QProcess wait;
        wait.start(QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                                             QStringLiteral("10"), QStringLiteral("org.a11y.Bus")});
        ASSERT_TRUE(wait.waitForFinished(12'000) && wait.exitCode() == 0) << "the accessibility bus is there";
        // What a screen reader's presence tells the bridge, before the application object.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        WidgetHostTest::SetUp();
        ASSERT_TRUE(testing::runEventsUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(5)))
            << "the accessibility bridge is on";
        QProcess address;
        address.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                                QStringLiteral("org.a11y.Bus"), QStringLiteral("--object-path"),
                                                QStringLiteral("/org/a11y/bus"), QStringLiteral("--method"),
                                                QStringLiteral("org.a11y.Bus.GetAddress")});
        ASSERT_TRUE(address.waitForFinished(5000));
        bus = QString::fromUtf8(address.readAllStandardOutput()).section(QLatin1Char('\''), 1, 1);
        ASSERT_FALSE(bus.isEmpty());
    }
    void TearDown() override {
        WidgetHostTest::TearDown();
        launcher.terminate();
        launcher.waitForFinished(3000);
    }
    // The object's name as another process reads it over the accessibility
    // bus, or the error it gets ("... does not exist at path ...").
    QString nameOverTheBus(QAccessibleInterface* object) const {
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"),
                    {QStringLiteral("call"), QStringLiteral("--address"), bus, QStringLiteral("--timeout"), QStringLiteral("5"),
                     QStringLiteral("--dest"), QDBusConnection(QStringLiteral("a11y")).baseService(),
                     QStringLiteral("--object-path"),
                     QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(object)),
                     QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                     QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        // The answer comes from this process's own event loop.
        testing::runEventsUntil([&] { return gdbus.state() == QProcess::NotRunning; }, std::chrono::seconds(8));
        return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError()).trimmed();
    }

    std::filesystem::path runtime;
    QProcess launcher;
    QString bus;
};

// Tab inside a placed widget, with the program's keyboard ring installed:
// it goes from the whole widget through each row's link and round again,
// the widget draws a ring around the one that has the keyboard, Return
// opens that one, and every focus a reader is told of names a part another
// process can still read, the same object after the minute's redraw and a
// new timeline, with nothing made or destroyed on the way.
TEST_F(WidgetReaderTest, TabGoesRoundAWidgetsLinksWithARingAndTheReaderHearsLiveParts) {
    const testing::ScopedEnglishLocale english;
    kit::KeyboardFocus keyboard;
    auto* window = place("medium-1", WidgetFamily::systemMedium);
    SpendWidgetView* view = window->view();
    ASSERT_TRUE(waitFor([&] { return !host->shownEntry("medium-1")->customWindowRows.empty(); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(QApplication::focusWidget(), view);
    view->grab();
    const int stops = view->stopCount();
    ASSERT_GE(stops, 2) << "a row link or more besides the whole widget";

    struct Heard {
        QAccessible::Event type;
        QAccessibleInterface* object;
        QString about;  // the class of the object it is about, read while it lives
    };
    static std::vector<Heard> heard;
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        heard.push_back({event->type(), event->accessibleInterface(),
                         event->object() ? QString::fromLatin1(event->object()->metaObject()->className()) : QString()});
    });
    // Every event a reader is told names the widget, its window or a part
    // of it: never an object made for a moment (a paint's helper) that is
    // gone when the reader asks for it.
    const auto aboutTheWidget = [&] {
        for (const Heard& h : heard)
            if (h.about != QLatin1String("corvane::SpendWidgetView") && h.about != QLatin1String("corvane::WidgetWindow"))
                return "told of a " + h.about.toStdString() + " (event " + std::to_string(int(h.type)) + ")";
        return std::string();
    };
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(face, nullptr);
    const QColor accent = kit::color(KitColor::accent, view->palette());
    // Accent pixels along the top edge of the ring around `r`.
    const QString shots = qEnvironmentVariable("CORVANE_WIDGET_SHOTS");
    const auto ringAt = [&](QRect r) {
        const QImage image = view->grab().toImage();
        if (!shots.isEmpty())
            image.save(shots + QStringLiteral("/tab-%1.png").arg(view->focusedStop() + 1));
        int inked = 0;
        for (int x = r.left() + 8; x < r.right() - 8; x += 4) {
            const QColor c = image.pixelColor(x, std::max(1, r.top() - 2));
            inked += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                         std::abs(c.blue() - accent.blue()) < 90;
        }
        return inked;
    };

    for (int step = 1; step <= stops + 1; ++step) {
        SCOPED_TRACE(step);
        heard.clear();
        QTest::keyClick(view, Qt::Key_Tab);
        settle(20);
        EXPECT_EQ(QApplication::focusWidget(), view) << "the keyboard stays in the widget";
        const int expected = step % (stops + 1) - 1;
        ASSERT_EQ(view->focusedStop(), expected);
        EXPECT_TRUE(view->showsFocusRing());
        EXPECT_EQ(keyboard.ringedWidget(), nullptr) << "no second ring, drawn outside the card";
        const QRect ringed = expected < 0 ? view->rect().adjusted(2, 4, -2, 0) : view->focusedRect();
        EXPECT_GT(ringAt(ringed), 3) << "a ring in the accent colour along the top of the focused stop";
        QAccessibleInterface* focused = nullptr;
        for (const Heard& h : heard) {
            EXPECT_NE(h.type, QAccessible::ObjectCreated);
            EXPECT_NE(h.type, QAccessible::ObjectDestroyed);
            if (h.type == QAccessible::Focus) focused = h.object;
        }
        EXPECT_EQ(aboutTheWidget(), "");
        ASSERT_NE(focused, nullptr) << "a reader hears where the keyboard went";
        ASSERT_TRUE(focused->isValid());
        EXPECT_TRUE(focused->state().focused);
        if (expected < 0) {
            EXPECT_EQ(focused, face);
            EXPECT_NE(nameOverTheBus(face).indexOf(QStringLiteral("Open Corvane")), -1);
            continue;
        }
        EXPECT_EQ(focused->parent(), face);
        // A row's provider, or the way to the window choice.
        const bool row = focused->role() == QAccessible::Link;
        EXPECT_TRUE(row || focused->role() == QAccessible::Button) << focused->role();
        const QString name = focused->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty());
        // The minute's redraw and a new timeline keep the same live object.
        heard.clear();
        host->tick();
        host->reloadAll();
        view->grab();
        settle(20);
        EXPECT_EQ(aboutTheWidget(), "");
        EXPECT_TRUE(focused->isValid());
        EXPECT_EQ(face->child(face->indexOfChild(focused)), focused);
        EXPECT_TRUE(focused->state().focused);
        const QString read = nameOverTheBus(focused);
        EXPECT_NE(read.indexOf(name.left(12)), -1) << read.toStdString();
        opener.opened.clear();
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened[0], view->focusedLink());
        EXPECT_EQ(CorvaneDeepLinkRoute::parse(opener.opened[0])->kind,
                  row ? CorvaneDeepLinkRoute::Kind::provider : CorvaneDeepLinkRoute::Kind::widgetCustomWindows);
    }
    // Shift+Tab goes back; the arrows go round the same stops, either way.
    QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(view->focusedStop(), stops - 1);
    const struct {
        Qt::Key key;
        int stop;
    } arrows[] = {{Qt::Key_Down, -1}, {Qt::Key_Right, 0}, {Qt::Key_Up, -1}, {Qt::Key_Left, stops - 1}};
    for (const auto& arrow : arrows) {
        heard.clear();
        QTest::keyClick(view, arrow.key);
        settle(20);
        EXPECT_EQ(view->focusedStop(), arrow.stop) << arrow.key;
        EXPECT_EQ(QApplication::focusWidget(), view);
        EXPECT_TRUE(view->showsFocusRing());
        bool told = false;
        for (const Heard& h : heard) told |= h.type == QAccessible::Focus;
        EXPECT_TRUE(told) << "a reader hears where arrow " << arrow.key << " went";
    }
    // A click takes the ring away.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(view->showsFocusRing());
    QAccessible::installUpdateHandler(nullptr);
}

TEST_F(WidgetHostTest, AConfigurationChangeIsSavedAndAsksForOneTimeline) {
    place("medium-1", WidgetFamily::systemMedium);
    WidgetDisplayIntent budget;
    budget.mode = WidgetDisplayMode::budgetTotal;
    const int before = counting->timelines;
    EXPECT_TRUE(host->applyConfiguration("medium-1", budget));
    EXPECT_EQ(counting->timelines, before + 1);
    EXPECT_EQ(host->shownEntry("medium-1")->mode, WidgetDisplayMode::budgetTotal);
    const auto stored = WidgetInstance::loadAll(host->configFolder(), SpendSnapshot::load());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].configuration.mode, WidgetDisplayMode::budgetTotal);
    EXPECT_EQ(stored[0].position, QPoint(40, 40));
}

TEST_F(WidgetHostTest, WidgetFilesChangedOutsideTheHost) {
    place("medium-1", WidgetFamily::systemMedium);
    ASSERT_TRUE(host->applyConfiguration("medium-1", WidgetDisplayIntent{}));  // writes the first file
    settle(300);
    const int before = counting->timelines;

    // A configuration changed in its file: one new timeline.
    WidgetInstance changed = *host->instance("medium-1");
    changed.configuration.mode = WidgetDisplayMode::budgetTotal;
    ASSERT_TRUE(changed.save(host->configFolder()));
    ASSERT_TRUE(waitFor([&] { return host->shownEntry("medium-1")->mode == WidgetDisplayMode::budgetTotal; }));
    settle(300);
    EXPECT_EQ(counting->timelines, before + 1);

    // A new file places its widget; a removed file removes it.
    WidgetInstance added;
    added.id = "small-1";
    added.family = WidgetFamily::systemSmall;
    added.position = QPoint(420, 40);
    ASSERT_TRUE(added.save(host->configFolder()));
    ASSERT_TRUE(waitFor([&] { return host->windows().size() == 2; }));
    EXPECT_EQ(host->windows()[1]->size(), QSize(170, 170));
    std::filesystem::remove(*WidgetDisplayIntent::fileFor(host->configFolder(), "small-1"));
    ASSERT_TRUE(waitFor([&] { return host->windows().size() == 1; }));

    // Remove from the window's menu: the file goes too.
    EXPECT_TRUE(host->removeWidget("medium-1"));
    EXPECT_TRUE(host->windows().empty());
    EXPECT_FALSE(std::filesystem::exists(*WidgetDisplayIntent::fileFor(host->configFolder(), "medium-1")));
}

// A person's tools change a widget's file and the widget is moved before the
// host has read the change: the move changes only the place in the file, and
// the change is shown once read.
TEST_F(WidgetHostTest, AMoveKeepsAChangeToTheFileTheHostHasNotReadYet) {
    auto* window = place("medium-1", WidgetFamily::systemMedium);
    ASSERT_TRUE(host->applyConfiguration("medium-1", WidgetDisplayIntent{}));
    settle(300);
    WidgetInstance edited = *host->instance("medium-1");
    edited.configuration.mode = WidgetDisplayMode::budgetTotal;
    ASSERT_TRUE(edited.save(host->configFolder()));
    emit window->moved(QPoint(300, 220));  // before any event reaches the host
    const auto stored = WidgetInstance::loadAll(host->configFolder(), SpendSnapshot::load());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].position, QPoint(300, 220));
    EXPECT_EQ(stored[0].configuration.mode, WidgetDisplayMode::budgetTotal);
    EXPECT_TRUE(waitFor([&] { return host->shownEntry("medium-1")->mode == WidgetDisplayMode::budgetTotal; }, 5000));
    EXPECT_EQ(host->instance("medium-1")->position, QPoint(300, 220));
}

// Where the window system carries a move out (here no window manager
// stands between), the drag's place is saved once the X server has the
// window there.
TEST_F(WidgetHostTest, ADragTheWindowSystemCarriesOutIsSaved) {
    auto* window = place("medium-1", WidgetFamily::systemMedium, QPoint(40, 40));
    ASSERT_TRUE(window->placesItself());
    QWidget* view = window->view();
    // One step: the next event's place on the screen would follow the moved window.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(view, QPoint(150, 110));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_TRUE(waitFor([&] { return host->instance("medium-1")->position != QPoint(40, 40); }, 5000));
    const QPoint moved = *host->instance("medium-1")->position;
    EXPECT_EQ(moved, QPoint(160, 120));
    const auto stored = WidgetInstance::loadAll(host->configFolder(), SpendSnapshot::load());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].position, moved);
    EXPECT_EQ(host->placementNotice(), nullptr);
}

// Two widget files arrive at the same moment, each in the ways a person's
// tools write them: whole under their name, or created first and written
// after (a copy). The host shows both as soon as each is whole, without a
// later change to either file.
TEST_F(WidgetHostTest, TwoWidgetFilesAddedAtOnceAreBothShown) {
    const auto folder = host->configFolder();
    const auto fileOf = [&](const std::string& id) { return *WidgetDisplayIntent::fileFor(folder, id); };
    const auto textOf = [](const std::string& family, int x) {
        return "{\"family\":\"" + family + "\",\"x\":" + std::to_string(x) + ",\"y\":40}";
    };
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"both created whole",
         [&] {
             ASSERT_TRUE(WidgetInstance::createNew(folder, WidgetFamily::systemSmall, QPoint(40, 40)));
             ASSERT_TRUE(WidgetInstance::createNew(folder, WidgetFamily::systemMedium, QPoint(240, 40)));
         }},
        {"the second created empty, then written",
         [&] {
             ASSERT_TRUE(platform::writeFileAtomically(fileOf("small-1"), textOf("small", 40)));
             std::ofstream second(fileOf("medium-1"));
             second.flush();
             // The host reads the folder while the second file is still empty.
             settle(400);
             second << textOf("medium", 240);
         }},
    };
    for (const auto& c : cases) {
        for (const auto& id : {"small-1", "medium-1"}) std::filesystem::remove(fileOf(id));
        ASSERT_TRUE(waitFor([&] { return host->widgetCount() == 0; })) << c.name;
        c.write();
        EXPECT_TRUE(waitFor([&] { return host->widgetCount() == 2; }, 5000)) << c.name << ": " << host->widgetCount();
        EXPECT_TRUE(host->instance("medium-1")) << c.name;
    }
}

// A widget file created empty and written 1.5 s later (a slow copy) is the
// widget its file says: its place, its mode, nothing kept aside, no default
// widget in its stead. One that stays empty is judged damaged once it has
// settled: kept aside, and its widget starts again with the defaults.
TEST_F(WidgetHostTest, AWidgetFileWrittenInTwoStepsIsShownAsItsFileSays) {
    const auto folder = host->configFolder();
    const auto file = *WidgetDisplayIntent::fileFor(folder, "small-3");
    {
        std::ofstream created(file);
        created.flush();
        settle(1500);
        created << R"({"family":"small","x":300,"y":220,"mode":"budget_total","colorTheme":"monochrome"})";
    }
    ASSERT_TRUE(waitFor([&] { return host->instance("small-3") != nullptr; }, 5000));
    const WidgetInstance* shown = host->instance("small-3");
    EXPECT_EQ(shown->family, WidgetFamily::systemSmall);
    EXPECT_EQ(shown->position, QPoint(300, 220));
    EXPECT_EQ(shown->configuration.mode, WidgetDisplayMode::budgetTotal);
    EXPECT_EQ(shown->configuration.colorTheme, WidgetColorTheme::monochrome);
    ASSERT_EQ(host->windows().size(), 1u);
    EXPECT_EQ(host->windows()[0]->pos(), QPoint(300, 220));
    EXPECT_TRUE(testing::keptAsideCopiesOf(file).empty());
    const std::string text = platform::readFile(file).value();
    EXPECT_NE(text.find("budget_total"), std::string::npos) << text;

    // Left empty: nothing at first, then kept aside and started again.
    const auto stays = *WidgetDisplayIntent::fileFor(folder, "medium-4");
    { std::ofstream created(stays); }
    settle(1000);
    EXPECT_FALSE(host->instance("medium-4"));
    EXPECT_TRUE(testing::keptAsideCopiesOf(stays).empty());
    ASSERT_TRUE(waitFor([&] { return host->instance("medium-4") != nullptr; }, 6000));
    EXPECT_EQ(host->instance("medium-4")->family, WidgetFamily::systemMedium);
    EXPECT_EQ(host->instance("medium-4")->configuration, WidgetDisplayIntent{});
    EXPECT_EQ(testing::keptAsideCopiesOf(stays).size(), 1u);
    EXPECT_TRUE(host->instance("small-3"));
}

TEST_F(WidgetHostTest, ThreeFamiliesOverTheSampleSnapshot) {
    auto* small = place("small-1", WidgetFamily::systemSmall, {30, 30});
    auto* medium = place("medium-1", WidgetFamily::systemMedium, {230, 30});
    auto* large = place("large-1", WidgetFamily::systemLarge, {30, 240});
    for (auto* window : {small, medium, large}) {
        window->view()->repaint();
        EXPECT_EQ(window->size(), window->view()->size());
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window->view()->entry().hasData);
        EXPECT_TRUE(window->view()->allFitted()) << window->instanceID().toStdString();
    }
    EXPECT_EQ(small->size(), QSize(170, 170));
    EXPECT_EQ(medium->size(), QSize(364, 170));
    EXPECT_EQ(large->size(), QSize(364, 382));
    const QString shots = qEnvironmentVariable("CORVANE_WIDGET_SHOTS");
    if (!shots.isEmpty()) {
        settle(300);
        QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 640, 660).save(shots + "/widget-host-families.png");
        // The sample file, for looking at the real host with it.
        std::filesystem::copy_file(snapshotFile, shots.toStdString() + "/sample-spend-snapshot.json",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// A placed widget's menu, as a person opens it with the right button, under
// a Polish interface.
TEST_F(WidgetHostTest, TheWidgetsMenuIsPolishUnderAPolishInterface) {
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    auto* window = place("medium-1", WidgetFamily::systemMedium);
    QStringList shown;
    QStringList families;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                shown << action->text();
                if (action->menu())
                    for (QAction* item : action->menu()->actions()) families << item->text();
            }
            menu->close();
        }
    });
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(20, 20), window->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(window, &open);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Edytuj widżet…"), QStringLiteral("Usuń widżet"), QString(),
                                  QStringLiteral("Dodaj widżet")}));
    EXPECT_EQ(families, (QStringList{QStringLiteral("Mały"), QStringLiteral("Średni"), QStringLiteral("Duży")}));
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

// "Add Widget" in a placed widget's menu, as a person picks it, for each
// family: the new widget shows at once in a free spot (none overlaps
// another, all on the screen), in a file of its own that keeps the spot, and
// a host started afterwards shows every one of them where it was.
TEST_F(WidgetHostTest, AddWidgetFromTheMenuPlacesEachFamilyInAFreeSpotItsFileKeeps) {
    ASSERT_TRUE(host->placeNewWidget(WidgetFamily::systemMedium));
    int changes = 0;
    QObject::connect(host.get(), &WidgetHostController::widgetsChanged, [&] { ++changes; });
    for (const QString& family : {QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")}) {
        SCOPED_TRACE(family.toStdString());
        auto* window = host->windows().back();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const std::size_t before = host->widgetCount();
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions())
                if (action->menu() && action->text() == QStringLiteral("Add Widget"))
                    for (QAction* item : action->menu()->actions())
                        if (item->text() == family) item->trigger();
            menu->close();
        });
        QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(20, 20), window->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(window, &open);
        ASSERT_EQ(host->widgetCount(), before + 1);
    }
    EXPECT_EQ(changes, 3);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto windows = host->windows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows[i]));
        EXPECT_TRUE(screen.contains(windows[i]->geometry())) << windows[i]->instanceID().toStdString();
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry()))
                << windows[i]->instanceID().toStdString() << " over " << windows[j]->instanceID().toStdString();
    }
    const auto stored = WidgetInstance::loadAll(host->configFolder(), SpendSnapshot::load());
    ASSERT_EQ(stored.size(), 4u);
    std::map<std::string, QPoint> places;
    for (const auto& instance : stored) {
        ASSERT_TRUE(instance.position) << instance.id;
        places[instance.id] = *instance.position;
    }
    EXPECT_EQ(places.count("small-1") + places.count("medium-1") + places.count("medium-2") + places.count("large-1"),
              4u);

    // A restart: the next host shows each where it was.
    const auto folder = host->configFolder();
    host.reset();
    host = std::make_unique<WidgetHostController>(WidgetHostController::Services{
        .provider = *counting, .opener = opener, .clock = [this] { return now; }, .configFolder = folder});
    host->reloadConfigurations();
    ASSERT_EQ(host->widgetCount(), 4u);
    for (auto* window : host->windows()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(window->pos(), places[window->instanceID().toStdString()]) << window->instanceID().toStdString();
    }
}

// Where a widget just asked for goes, for the screens a person has and the
// windows on them: clear of every window where the screen has room, else
// clear of Corvane's own (another program's window lies over it, as over
// any desktop widget), else among the widgets and in front of what lies
// there, never half under the main window.
TEST_F(WidgetHostTest, AWidgetJustAskedForIsSeenWhole) {
    using platform::CoveringWindow;
    struct Case {
        const char* name;
        QRect screen;
        std::vector<CoveringWindow> windows;
        WidgetFamily family;
        QPoint at;
        bool inFront;
    };
    // The main window as it opens: centred on 1600×1000, the screen's height on 1366×768.
    const CoveringWindow wide{QRect(209, 77, 1182, 845), true}, laptop{QRect(92, 0, 1182, 768), true};
    const Case cases[] = {
        {"an empty screen: the top right", QRect(0, 0, 1600, 1000), {}, WidgetFamily::systemMedium, {1211, 24}, false},
        {"1600×1000, medium: no room beside the main window", QRect(0, 0, 1600, 1000), {wide},
         WidgetFamily::systemMedium, {1211, 24}, true},
        {"1600×1000, large", QRect(0, 0, 1600, 1000), {wide}, WidgetFamily::systemLarge, {1211, 24}, true},
        {"1600×1000, small: beside it, closer than the usual gap", QRect(0, 0, 1600, 1000), {wide},
         WidgetFamily::systemSmall, {1405, 24}, false},
        {"1366×768, medium", QRect(0, 0, 1366, 768), {laptop}, WidgetFamily::systemMedium, {977, 24}, true},
        {"room right of a narrower main window", QRect(0, 0, 1600, 1000), {{QRect(0, 0, 1100, 1000), true}},
         WidgetFamily::systemMedium, {1211, 24}, false},
        {"beside the main window, under another program's", QRect(0, 0, 1600, 1000),
         {{QRect(0, 0, 800, 1000), true}, {QRect(800, 0, 800, 1000), false}}, WidgetFamily::systemMedium, {1211, 24},
         false},
        {"below a panel, under another program's window only", QRect(0, 32, 1366, 736),
         {{QRect(0, 32, 1366, 736), false}}, WidgetFamily::systemLarge, {977, 56}, true},
    };
    const auto folder = host->configFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        std::filesystem::remove_all(folder);
        host = std::make_unique<WidgetHostController>(WidgetHostController::Services{
            .provider = *counting,
            .opener = opener,
            .clock = [this] { return now; },
            .configFolder = folder,
            .screenArea = [&c] { return c.screen; },
            .otherWindows = [&c](const std::vector<const QWidget*>&) { return c.windows; }});
        auto* widget = host->placeNewWidget(c.family);
        ASSERT_TRUE(widget);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        const auto* placed = host->instance(widget->instanceID().toStdString());
        ASSERT_TRUE(placed && placed->position);
        EXPECT_EQ(*placed->position, c.at);
        EXPECT_EQ(widget->inFront(), c.inFront);
        EXPECT_EQ(bool(widget->windowHandle()->flags() & Qt::WindowStaysOnBottomHint), !c.inFront);
        EXPECT_TRUE(c.screen.contains(QRect(c.at, SpendWidgetView::familySize(c.family))));
    }
}

// The program's window is up when the host places the widget the program
// ensured (a file without a place): the spot keeps clear of it, as the X
// server has it, rather than lying under it. Where the screen has no room
// beside it, the widget is in front of it, above it in the X server's
// stacking, until the person turns to the main window; then it goes back
// below.
TEST_F(WidgetHostTest, AnEnsuredWidgetKeepsClearOfTheMainWindowOrStaysInFrontOfIt) {
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Corvane"));
    mainWindow.setGeometry(380, 0, 900, 600);
    // Known to the X server by the program's class.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    static const char wmClass[] = "corvane\0Corvane";
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(mainWindow.winId()),
                        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    const auto seen = platform::coveringWindows({});
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const platform::CoveringWindow& w) {
        return w.corvanes && w.frame == mainWindow.frameGeometry();
    }));
    ASSERT_TRUE(WidgetInstance::createNew(host->configFolder(), WidgetFamily::systemMedium));
    host->reloadConfigurations();
    ASSERT_EQ(host->widgetCount(), 1u);
    const auto* medium = host->instance("medium-1");
    ASSERT_TRUE(medium && medium->position);
    const QRect widget(*medium->position, SpendWidgetView::familySize(WidgetFamily::systemMedium));
    EXPECT_FALSE(widget.intersects(mainWindow.frameGeometry())) << widget.x() << "," << widget.y();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(widget));
    EXPECT_FALSE(host->windows().front()->inFront());

    mainWindow.setGeometry(0, 0, 1280, 880);
    QTest::qWait(50);
    auto* second = host->placeNewWidget(WidgetFamily::systemMedium);
    ASSERT_TRUE(second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_FALSE(second->geometry().intersects(QRect(widget.topLeft(), widget.size())));
    ASSERT_TRUE(second->inFront());
    // Bottom to top, as the X server stacks them.
    const auto stacking = [&] {
        auto* c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    };
    const auto above = [&](const QWidget& upper, const QWidget& lower) {
        const auto order = stacking();
        const auto u = std::find(order.begin(), order.end(), xcb_window_t(upper.winId()));
        const auto l = std::find(order.begin(), order.end(), xcb_window_t(lower.winId()));
        return u != order.end() && l != order.end() && u > l;
    };
    ASSERT_TRUE(waitFor([&] { return above(*second, mainWindow); }, 5000));
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == second->windowHandle(); }, 5000));

    // The person turns to the main window.
    mainWindow.activateWindow();
    mainWindow.raise();
    ASSERT_TRUE(waitFor([&] { return !second->inFront(); }, 5000));
    EXPECT_TRUE(second->windowHandle()->flags() & Qt::WindowStaysOnBottomHint);
    EXPECT_TRUE(waitFor([&] { return above(mainWindow, *second); }, 5000));
}

// A widget file that names no place (written by another process) gets a
// free spot beside the shown widgets, and its file keeps it.
TEST_F(WidgetHostTest, AWidgetFileWithoutAPlaceGetsAFreeSpot) {
    auto medium = WidgetInstance::createNew(host->configFolder(), WidgetFamily::systemMedium, QPoint(0, 0));
    ASSERT_TRUE(medium);
    host->addWidget(*medium);
    ASSERT_TRUE(WidgetInstance::createNew(host->configFolder(), WidgetFamily::systemLarge));
    ASSERT_TRUE(waitFor([&] { return host->widgetCount() == 2; }));
    const auto* large = host->instance("large-1");
    ASSERT_TRUE(large && large->position);
    EXPECT_FALSE(QRect(*large->position, QSize(364, 382)).intersects(QRect(0, 0, 364, 170)));
    const auto stored = WidgetInstance::loadAll(host->configFolder(), SpendSnapshot::load());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, "large-1");
    EXPECT_EQ(stored[0].position, large->position);
    EXPECT_EQ(stored[1].position, QPoint(0, 0));
}

class WidgetHostSessionTest : public WidgetHostTest {
protected:
    void SetUp() override {
        WidgetHostTest::SetUp();
        config = makeTempDir("config");
        leasePath = makeTempDir("lease") / "widget-host.lock";
        ASSERT_EQ(lease.acquire(leasePath), WidgetHostLease::Outcome::taken);
        session = std::make_unique<WidgetHostSession>(WidgetHostSession::Services{
            .host = *host,
            .lease = lease,
            .leasePath = leasePath,
            .configFolder = config,
            .executable = "/opt/Corvane Test/bin/corvane-widget",
            .quit = [this] { ++quits; }});
        QObject::connect(host.get(), &WidgetHostController::widgetsChanged, session.get(),
                         &WidgetHostSession::widgetsChanged, Qt::QueuedConnection);
    }
    void TearDown() override {
        session.reset();
        WidgetHostTest::TearDown();
    }
    std::filesystem::path entry() const { return platform::widget_host_autostart::entryPath(config); }
    bool entryStartsTheHost() const {
        const auto text = platform::readFile(entry(), 65536);
        return text && text.value().find("\nExec=\"/opt/Corvane Test/bin/corvane-widget\"\n") != std::string::npos;
    }

    std::filesystem::path config;
    std::filesystem::path leasePath;
    WidgetHostLease lease;
    std::unique_ptr<WidgetHostSession> session;
    int quits = 0;
};

TEST_F(WidgetHostSessionTest, TheAutostartEntryIsThereWhileAWidgetIsAndTheHostEndsWithTheLast) {
    EXPECT_FALSE(std::filesystem::exists(entry()));
    ASSERT_TRUE(host->placeNewWidget(WidgetFamily::systemSmall));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(entry()); }));
    EXPECT_TRUE(entryStartsTheHost());
    ASSERT_TRUE(host->placeNewWidget(WidgetFamily::systemLarge));
    ASSERT_TRUE(host->removeWidget("small-1"));
    settle(300);
    EXPECT_TRUE(std::filesystem::exists(entry()));
    EXPECT_EQ(quits, 0);

    // The last one goes through its file, as a wipe or a person would do it.
    std::filesystem::remove(*WidgetDisplayIntent::fileFor(host->configFolder(), "large-1"));
    ASSERT_TRUE(waitFor([&] { return quits > 0; }));
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(session->ending());
    // The lease is free for the next host.
    WidgetHostLease next;
    EXPECT_EQ(next.acquire(leasePath), WidgetHostLease::Outcome::taken);
}

// The last widget is removed while another process places a new one: the
// host shows the new one instead of ending, and keeps the entry.
TEST_F(WidgetHostSessionTest, AWidgetPlacedAsTheLastOneGoesKeepsTheHost) {
    ASSERT_TRUE(host->placeNewWidget(WidgetFamily::systemSmall));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(entry()); }));
    // The session hears of the removal only after the new file is there.
    ASSERT_TRUE(host->removeWidget("small-1"));
    ASSERT_TRUE(WidgetInstance::createNew(host->configFolder(), WidgetFamily::systemMedium));
    session->widgetsChanged();
    EXPECT_EQ(host->widgetCount(), 1u);
    settle(300);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(host->instance("medium-1"));
    EXPECT_TRUE(std::filesystem::exists(entry()));
    EXPECT_TRUE(lease.held());
}

// ...unless a host that started meanwhile holds the lease: that one shows it.
TEST_F(WidgetHostSessionTest, AHostThatTookTheLeaseMeanwhileKeepsTheNewWidget) {
    ASSERT_TRUE(host->placeNewWidget(WidgetFamily::systemSmall));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(entry()); }));
    lease.release();
    WidgetHostLease other;
    ASSERT_EQ(other.acquire(leasePath), WidgetHostLease::Outcome::taken);
    ASSERT_TRUE(host->removeWidget("small-1"));
    ASSERT_TRUE(WidgetInstance::createNew(host->configFolder(), WidgetFamily::systemMedium));
    session->widgetsChanged();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(session->ending());
    // The file stays for the other host, which writes the autostart entry again as it shows the widget.
    EXPECT_TRUE(std::filesystem::exists(*WidgetDisplayIntent::fileFor(host->configFolder(), "medium-1")));
    settle(300);
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace corvane
