/*
 * Relays logind's one sleep signal as two Qt signals through a slot subscribed in the constructor;
 * no state is kept, so repeated messages are passed on.
 */
#include "platform/qt/system_sleep_monitor.h"

#include <QCoreApplication>

namespace corvane::platform {

SystemSleepMonitor::SystemSleepMonitor(QDBusConnection bus, QObject* parent) : QObject(parent) {
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
}

SystemSleepMonitor& SystemSleepMonitor::processMonitor() {
    // The application owns it; the pointer is not cleared when that goes.
    static auto* monitor = new SystemSleepMonitor(QDBusConnection::systemBus(), QCoreApplication::instance());
    return *monitor;
}

void SystemSleepMonitor::onPrepareForSleep(bool sleeping) {
    if (sleeping) emit aboutToSleep();
    else emit resumed();
}

}  // namespace corvane::platform

#include "moc_system_sleep_monitor.cpp"
