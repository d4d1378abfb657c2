// The reload signal reaches a listener on the session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>

#include "platform/qt/widgethost/widget_host.h"

namespace {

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
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "widget-listener");
    ASSERT_TRUE(bus.isConnected());
    Listener listener;
    using corvane::platform::WidgetHost;
    ASSERT_TRUE(bus.connect(QString(), WidgetHost::objectPath, WidgetHost::interfaceName, WidgetHost::reloadSignal,
                            &listener, SLOT(onReload())));
    ASSERT_TRUE(WidgetHost::reloadAllTimelines());
    QDeadlineTimer deadline(20'000);
    while (listener.received == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(listener.received, 1);
    QDBusConnection::disconnectFromBus("widget-listener");
}

}  // namespace

#include "widget_host_test.moc"
