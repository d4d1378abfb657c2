/*
 * Subscribes once, in the constructor, to the reload signal and passes each arrival on as
 * reloadRequested(). A failed subscription is logged and not retried, so listening_ then stays
 * false for the object's life.
 */
#include "platform/qt/widgethost/widget_reload_listener.h"

#include <QDBusConnection>
#include <QDBusError>

#include "platform/base/system_log.h"
#include "platform/qt/widgethost/widget_host.h"

namespace corvane::platform {

WidgetReloadListener::WidgetReloadListener(QObject* parent) : QObject(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        SystemLog::write(LogLevel::Notice, "dev.fennory.corvane", "widget-host",
                         "widget reload listener off: no session bus");
        return;
    }
    // The empty service name accepts any sender; path, interface and signal name come from
    // WidgetHost so that both sides match.
    listening_ = bus.connect(QString(), WidgetHost::objectPath, WidgetHost::interfaceName, WidgetHost::reloadSignal,
                             this, SLOT(onSignal()));
    if (!listening_)
        SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "widget-host",
                         "widget reload listener off: " + bus.lastError().message().toStdString());
}

void WidgetReloadListener::onSignal() { emit reloadRequested(); }

}  // namespace corvane::platform

#include "moc_widget_reload_listener.cpp"
