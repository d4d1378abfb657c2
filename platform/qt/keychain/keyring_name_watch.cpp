#include "platform/qt/keychain/keyring_name_watch.h"

#include <mutex>

namespace corvane::platform::keyring {

// The subscription's data: told on the thread that runs the context, read
// by the one that waits (the same, but for a prompt left out, which the
// prompt's keeper runs and reads under its own lock).
struct ServiceNameWatch::Heard {
    std::mutex mutex;
    std::string followed;
    bool changed = false;  // since follow()
    std::string owner;     // the latest owner heard
};

ServiceNameWatch::ServiceNameWatch(GDBusConnection* bus)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), heard_(new Heard) {
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kServiceName, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data) {
            const gchar* name = nullptr;
            const gchar* newOwner = nullptr;
            g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &newOwner);
            if (!name || std::string(name) != kServiceName) return;
            auto* heard = static_cast<Heard*>(data);
            std::lock_guard lock(heard->mutex);
            heard->changed = true;
            heard->owner = newOwner ? newOwner : "";
        },
        heard_, [](gpointer data) { delete static_cast<Heard*>(data); });
}

ServiceNameWatch::~ServiceNameWatch() {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
}

void ServiceNameWatch::follow(const std::string& owner) {
    std::lock_guard lock(heard_->mutex);
    if (owner == heard_->followed) return;
    heard_->followed = owner;
    heard_->changed = false;
}

bool ServiceNameWatch::gone() const {
    std::lock_guard lock(heard_->mutex);
    return !heard_->followed.empty() && heard_->changed && heard_->owner != heard_->followed;
}

}  // namespace corvane::platform::keyring
