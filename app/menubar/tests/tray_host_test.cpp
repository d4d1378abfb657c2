// The tray icon and the window's close as the desktop's tray comes and goes:
// a StatusNotifierItem host (a watcher of the test's own on the test's
// session bus) that appears after the program gets the icon, and what its
// keyboard reaches of the icon; without a tray, closing the window says once
// that it quits, and quits.
#include "app/CloseWithoutTray.h"
#include "app/MenuBarExtra.h"
#include "app/TrayPresence.h"
#include "app/WindowRouter.h"
#include "app/refresh/tests/refresh_test_support.h"
#include "app/services/NotAvailable.h"
#include "app/services/StandardServices.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>
#include <semaphore>

namespace corvane {
namespace {

using testing::spinUntil;

enum class Display { offscreen, x11, wayland };

// The X11 case on the test's Xvfb display, the bus case a Wayland client of
// its weston (offscreen without one), the others offscreen; each case runs in
// a process of its own.
QApplication& trayApplication(Display display = Display::offscreen) {
    if (display == Display::x11 && !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    if (display == Display::wayland && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland");
    static int argc = 1;
    static char name[] = "menubar-tray-host-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

platform::UserDefaults suiteIn(const std::filesystem::path& folder, const char* name) {
    return *platform::UserDefaults::open(name, QString::fromStdString(folder.string()));
}

// A panel's StatusNotifierWatcher with a host registered, served from its own
// thread and connection; it records the items that register with it.
class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher() : thread_(*this) {
        thread_.start();
        thread_.ready.acquire();
        EXPECT_TRUE(thread_.owned) << "the fake watcher could not own its name";
    }
    ~FakeStatusNotifierWatcher() {
        thread_.quit();
        thread_.wait();
    }
    QStringList items() const {
        std::lock_guard guard(mutex_);
        return items_;
    }

private:
    class Served : public QDBusVirtualObject {
    public:
        explicit Served(FakeStatusNotifierWatcher& owner) : owner_(owner) {}
        QString introspect(const QString&) const override {
            return QStringLiteral(
                "<interface name=\"org.kde.StatusNotifierWatcher\">"
                "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
                "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                "</interface>");
        }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            // Qt's tray asks through an interface object, which reads the
            // introspection first.
            if (message.member() == QLatin1String("Introspect")) {
                const QString xml = QStringLiteral("<node>") + introspect({}) + QStringLiteral("</node>");
                connection.send(message.createReply(QVariantList{xml}));
            } else if (message.member() == QLatin1String("Get")) {
                const QString name = message.arguments().value(1).toString();
                const QVariant value = name == QLatin1String("ProtocolVersion") ? QVariant(0) : QVariant(true);
                connection.send(message.createReply(QVariantList{QVariant::fromValue(QDBusVariant(value))}));
            } else if (message.member() == QLatin1String("Introspect")) {
                // Qt's own check of the host reads the property through an interface built from this.
                connection.send(message.createReply(QStringLiteral("<node>") + introspect(message.path()) +
                                                    QStringLiteral("</node>")));
            } else if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
                {
                    std::lock_guard guard(owner_.mutex_);
                    owner_.items_ << message.arguments().value(0).toString();
                }
                connection.send(message.createReply());
            } else {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                         message.member()));
            }
            return true;
        }

    private:
        FakeStatusNotifierWatcher& owner_;
    };
    class Thread : public QThread {
    public:
        explicit Thread(FakeStatusNotifierWatcher& owner) : owner_(owner) {}
        void run() override {
            const QString name = QStringLiteral("fake-status-notifier-watcher");
            {
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                Served served(owner_);
                bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &served);
                owned = bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
                ready.release();
                exec();
                bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
                bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            }
            QDBusConnection::disconnectFromBus(name);
        }
        std::binary_semaphore ready{0};
        bool owned = false;

    private:
        FakeStatusNotifierWatcher& owner_;
    };

    mutable std::mutex mutex_;
    QStringList items_;
    Thread thread_;
};

class TrayHostTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        trayApplication(display());
        RefreshTest::SetUp();
        windows = std::make_unique<ProviderSortPreferenceStore>(suiteIn(makeTempDir("group"), "group"),
                                                                suiteIn(makeTempDir("standard"), "standard"));
        refresh = std::make_unique<GatedRefresh>(*refresher);
        extra = std::make_unique<MenuBarExtra>(
            MenuBarExtra::Services{*refresh, router, popover, {*store, *menuBar, *windows}});
    }
    void TearDown() override {
        extra.reset();
        RefreshTest::TearDown();
    }
    virtual Display display() const { return Display::offscreen; }

    std::unique_ptr<ProviderSortPreferenceStore> windows;
    std::unique_ptr<GatedRefresh> refresh;
    CorvaneWindowRouter router{CorvaneDeepLinkRouter::shared()};
    PopoverContentNotAvailable popover;
    std::unique_ptr<MenuBarExtra> extra;
};

class BusTrayHostTest : public TrayHostTest {
protected:
    Display display() const override { return Display::wayland; }
};

// Where Qt's tray icon goes by the bus (Wayland and other non-X11
// sessions), the icon is made once a panel's watcher has a host, and it
// registers with that panel.
TEST_F(BusTrayHostTest, AStatusNotifierHostThatAppearsAfterTheProgramGetsTheIcon) {
    QSignalSpy changes(extra.get(), &MenuBarExtra::trayHostChanged);
    EXPECT_FALSE(extra->install());
    testing::settleBus();
    EXPECT_FALSE(extra->hasTrayHost());
    EXPECT_FALSE(extra->isInstalled()) << "no icon is made before a host exists: Qt would keep that answer";

    FakeStatusNotifierWatcher panel;
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return extra->hasTrayHost(); }));
    EXPECT_TRUE(extra->isInstalled());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0][0].toBool());
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        GTEST_SKIP() << "no weston here: the icon's registration with the panel is not seen";
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return panel.items().size() == 1; }));
    // Qt's tray icon registered itself with the panel: the panel shows it.
    EXPECT_TRUE(panel.items()[0].startsWith(u':')) << panel.items()[0].toStdString();
}

class X11TrayHostTest : public TrayHostTest {
protected:
    Display display() const override { return Display::x11; }
    void TearDown() override {
        if (panel_.state() != QProcess::NotRunning) {
            panel_.kill();
            panel_.waitForFinished(5000);
        }
        TrayHostTest::TearDown();
    }
    QProcess panel_;
};

// An X11 panel (trayer) that starts after the program: the icon docks in it.
TEST_F(X11TrayHostTest, ATrayThatStartsAfterTheProgramGetsTheIcon) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs the Xvfb display";
    QSignalSpy changes(extra.get(), &MenuBarExtra::trayHostChanged);
    EXPECT_FALSE(extra->install());
    EXPECT_FALSE(extra->hasTrayHost());

    panel_.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                            "24", "--SetDockType", "true"});
    if (!panel_.waitForStarted(5000)) GTEST_SKIP() << "trayer is not installed";
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return changes.size() == 1; }));
    EXPECT_TRUE(extra->hasTrayHost());
    EXPECT_TRUE(changes[0][0].toBool());
    QSystemTrayIcon* icon = extra->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return icon->geometry().isValid(); })) << "not docked";
    EXPECT_LE(icon->geometry().top(), 24);

    panel_.kill();
    panel_.waitForFinished(5000);
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return changes.size() == 2; }));
    EXPECT_FALSE(changes.back()[0].toBool()) << "a panel that goes takes the way back with it";
    EXPECT_FALSE(extra->hasTrayHost());
}

// What a panel's keyboard reaches of the icon (a StatusNotifierItem host
// calls the item over the bus for it): "Activate", which a panel sends for
// Return on the icon, opens the popup; the icon's menu, which a panel opens
// with the keyboard, carries "Show Tray Popup", which opens it too.
TEST_F(X11TrayHostTest, ThePanelsKeyboardPathsOpenThePopup) {
    // On X11 Qt asks once whether a StatusNotifier host runs, when the icon is made.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs the Xvfb display";
    FakeStatusNotifierWatcher panel;
    extra->install();
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return extra->isInstalled() && !panel.items().isEmpty(); }));
    const QString item = panel.items().front();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel-side"));
    // Asked without blocking: this thread serves the item.
    auto ask = [&](const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(item, path, interface, method);
        call.setArguments(args);
        QDBusPendingCall pending = bus.asyncCall(call, 10000);
        EXPECT_TRUE(corvane::testing::spinUntil([&] { return pending.isFinished(); }));
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
        return pending.reply();
    };
    ask(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"),
        {0, 0});
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return extra->popup()->isVisible(); }));
    const QRect screen = extra->popup()->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(extra->popup()->geometry()));
    extra->popup()->hide();

    // What the panel reads out for the icon: its title, and its tooltip with
    // the figure the icon paints (a reader cannot read the picture).
    auto property = [&](const char* name) {
        return ask(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), QLatin1String(name)})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant();
    };
    {
        // (icon name, pixmaps, title, text)
        const QDBusArgument tip = property("ToolTip").value<QDBusArgument>();
        QString iconName, title, text;
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        while (!tip.atEnd()) {
            int w = 0, h = 0;
            QByteArray bytes;
            tip.beginStructure();
            tip >> w >> h >> bytes;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        QSystemTrayIcon* icon = extra->findChild<QSystemTrayIcon*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->toolTip().isEmpty());
        EXPECT_EQ(title, icon->toolTip()) << "the panel reads another text than the icon shows on hover";
        EXPECT_EQ(property("Title").toString(), QGuiApplication::applicationDisplayName());
    }

    const QDBusMessage menuPath = ask(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                      QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    const QString path = menuPath.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    ASSERT_FALSE(path.isEmpty());
    const QDBusMessage layout = ask(path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"),
                                    {0, -1, QStringList{}});
    // (id, properties, children) at the top; each child a variant of the same.
    int showPopup = -1;
    const QDBusArgument top = layout.arguments().value(1).value<QDBusArgument>();
    top.beginStructure();
    int rootId = 0;
    QVariantMap rootProperties;
    top >> rootId >> rootProperties;
    top.beginArray();
    QStringList labels;
    while (!top.atEnd()) {
        QDBusVariant child;
        top >> child;
        const QDBusArgument entry = child.variant().value<QDBusArgument>();
        entry.beginStructure();
        int id = 0;
        QVariantMap properties;
        entry >> id >> properties;
        entry.endStructure();
        const QString label = properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_'));
        labels << label;
        if (label == QStringLiteral("Show Tray Popup")) showPopup = id;
    }
    top.endArray();
    top.endStructure();
    ASSERT_GE(showPopup, 0) << labels.join(QStringLiteral(" | ")).toStdString();
    ask(path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
        {showPopup, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    ASSERT_TRUE(corvane::testing::spinUntil([&] { return extra->popup()->isVisible(); }));
    EXPECT_TRUE(screen.contains(extra->popup()->geometry()));
    QDBusConnection::disconnectFromBus(QStringLiteral("panel-side"));
}

// Closing the window: hidden where the tray leads back; without a tray, said
// once (the window stays, or is minimized on request) and then quit.
TEST_F(TrayHostTest, ClosingTheWindowQuitsOnlyWhereNoTrayLeadsBack) {
    auto defaults = suiteIn(makeTempDir("close"), "standard");
    TrayPresence tray(true);
    int quits = 0;
    QWidget window;
    CloseWithoutTray guard(window, tray, defaults, [&] { ++quits; });
    window.show();

    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(guard.explanation(), nullptr);

    tray.set(false);
    window.show();
    const auto closeAndAnswer = [&](const char* button) {
        EXPECT_FALSE(window.close()) << "the close waits for the answer";
        EXPECT_TRUE(window.isVisible());
        QMessageBox* box = guard.explanation();
        if (!box) {
            ADD_FAILURE() << "nothing was said";
            return;
        }
        EXPECT_EQ(box->text(), QStringLiteral("There is no tray on this desktop"));
        EXPECT_TRUE(box->informativeText().contains(QStringLiteral("its alerts stop"))) << box->informativeText().toStdString();
        auto* answer = box->findChild<QAbstractButton*>(QString::fromLatin1(button));
        if (!answer) {
            ADD_FAILURE() << button;
            return;
        }
        answer->click();
        QApplication::processEvents();
    };
    closeAndAnswer("closeWithoutTrayMinimize");
    EXPECT_TRUE(window.isMinimized());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(CloseWithoutTray::explainedKey), false));

    window.showNormal();
    closeAndAnswer("closeWithoutTrayQuit");
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(defaults.boolValue(QString::fromLatin1(CloseWithoutTray::explainedKey), false));

    // Said once: the next close quits at once.
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(quits, 2);
    QApplication::processEvents();
    EXPECT_EQ(guard.explanation(), nullptr);

    // A quit (the tray menu's, the session's end) closes the window with
    // nothing said, whatever was said before.
    defaults.remove(QString::fromLatin1(CloseWithoutTray::explainedKey));
    window.show();
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_FALSE(window.isVisible()) << "the quit closed the window";
    EXPECT_EQ(guard.explanation(), nullptr);
    EXPECT_EQ(quits, 2);
}

}  // namespace
}  // namespace corvane
