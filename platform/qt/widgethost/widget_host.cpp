/*
 * Broadcasts the reload signal on the process's shared session bus connection, logging why when it
 * cannot be handed over.
 */
#include "platform/qt/widgethost/widget_host.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/base/system_log.h"

namespace corvane::platform {

bool WidgetHost::reloadAllTimelines() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        SystemLog::write(LogLevel::Notice, "dev.fennory.corvane", "widget-host",
                         "widget reload not sent: no session bus");
        return false;
    }
    // A signal names no receiver: subscribers match on path, interface and name, and having none
    // of them is not a failure here.
    const auto message = QDBusMessage::createSignal(objectPath, interfaceName, reloadSignal);
    if (!bus.send(message)) {
        SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "widget-host",
                         "widget reload not sent: " + bus.lastError().message().toStdString());
        return false;
    }
    return true;
}

}  // namespace corvane::platform
