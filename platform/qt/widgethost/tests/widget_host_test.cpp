// The reload signal reaches a listener on the session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>

#include "platform/qt/widgethost/widget_host.h"
#include "platform/qt/widgethost/widget_host_launcher.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Needs moc because its slot is connected by name; as the class lives in a .cpp file, the
// generated code comes in through the .moc include at the end.
class Listener : public QObject {
    Q_OBJECT
public:
    int received = 0;
public slots:
    void onReload() { ++received; }
};

TEST(WidgetHostTest, ReloadSignalReachesASessionBusListener) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // A named connection of its own, apart from the shared one reloadAllTimelines() sends on, so
    // the signal has to cross the bus.
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "widget-listener");
    ASSERT_TRUE(bus.isConnected());
    Listener listener;
    using corvane::platform::WidgetHost;
    ASSERT_TRUE(bus.connect(QString(), WidgetHost::objectPath, WidgetHost::interfaceName, WidgetHost::reloadSignal,
                            &listener, SLOT(onReload())));
    ASSERT_TRUE(WidgetHost::reloadAllTimelines());
    // Delivery needs events to be processed, so the loop pumps them until the first signal arrives
    // or 20 seconds have passed.
    QDeadlineTimer deadline(20'000);
    while (listener.received == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(listener.received, 1);
    QDBusConnection::disconnectFromBus("widget-listener");
}

// The host outlives the program: a descriptor of the program's (here a pipe
// opened without close-on-exec) must not live on in it.
TEST(WidgetHostLauncherTest, TheStartedHostHoldsNoDescriptorOfTheProgram) {
    QTemporaryDir dir;
    const QString host = dir.filePath("corvane-widget");
    QFile script(host);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // exec puts sleep in the shell's place, so the returned pid is the process that SIGKILL ends.
    script.write("#!/bin/sh\nexec sleep 10\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);

    const auto pid = corvane::platform::WidgetHostLauncher({dir.filePath("missing"), host}).addWidget("spend");
    ASSERT_TRUE(pid);
    ::close(leaked[1]);
    // With this side's write end closed, a zero-timeout poll reports the hang-up (1) only when no
    // other process holds that end; an inherited copy would give 0.
    pollfd readEnd{leaked[0], POLLIN, 0};
    EXPECT_EQ(::poll(&readEnd, 1, 0), 1) << "the host holds the program's pipe";
    ::kill(pid_t(*pid), SIGKILL);
    ::close(leaked[0]);
}

}  // namespace

#include "widget_host_test.moc"
