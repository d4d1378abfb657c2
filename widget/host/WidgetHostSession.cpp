#include "widget/host/WidgetHostSession.h"

#include "platform/qt/session/widget_host_login_item.h"
#include "shared/shell/AppLog.h"

namespace corvane {

WidgetHostSession::WidgetHostSession(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

void WidgetHostSession::widgetsChanged() {
    if (ending_) return;
    const bool placed = services_.host.widgetCount() > 0;
    if (services_.configFolder) {
        if (auto error = platform::widget_host_autostart::keep(placed, services_.configFolder, services_.executable))
            AppLog::log(AppLogLevel::error, "widget host autostart entry: " + error->message, "widget");
    }
    if (placed) return;
    services_.lease.release();
    if (!WidgetInstance::loadAll(services_.host.configFolder(), SpendSnapshot::load()).empty()) {
        // Placed while this host was about to end: show it, unless a host
        // that started meanwhile has the lease and shows it already.
        if (services_.lease.acquire(services_.leasePath) != WidgetHostLease::Outcome::heldElsewhere) {
            services_.host.reloadConfigurations();
            return;
        }
    }
    ending_ = true;
    AppLog::log(AppLogLevel::info, "no widget is placed: the widget host ends", "widget");
    if (services_.quit) services_.quit();
}

}  // namespace corvane

#include "moc_WidgetHostSession.cpp"
