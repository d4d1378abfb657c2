#include "platform/qt/keychain/keyring_service.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace corvane::platform::keyring {
namespace {

// Whether a Secret Service answered this process, or held its name, once:
// a service that then cannot be reached stopped, rather than was never there.
std::atomic<bool> serviceSeen{false};

GQuark keyringErrorDomain() { return g_quark_from_static_string("corvane-keyring-error-quark"); }
constexpr gint kServiceLeftWithPrompt = 1;

// The one connection kept, for the owner it was opened with.
struct Kept {
    std::mutex mutex;
    SecretService* service = nullptr;
    std::string owner;
    // A service stopped: until asked again or another owner holds the name,
    // calls are told so without starting one.
    bool stopped = false;
};

Kept& kept() {
    static auto* k = new Kept;
    return *k;
}

}  // namespace

// The service as the layer opens it: libsecret's own, but for its prompt
// step. A prompt whose service leaves the bus is heard by libsecret (it
// watches the prompt's owner), which ends the prompt with neither a result
// nor an error; its own prompt step then returns a null error, which GLib
// refuses ("g_task_return_error: assertion 'error != NULL' failed"), so the
// unlock waiting on it never ends. This step ends it with an error.
struct CorvaneSecretService {
    SecretService parent;
};
struct CorvaneSecretServiceClass {
    SecretServiceClass parent_class;
};

G_DEFINE_TYPE(CorvaneSecretService, corvane_secret_service, SECRET_TYPE_SERVICE)

namespace {

void promptPerformed(GObject* source, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    GError* error = nullptr;
    GVariant* answer = secret_prompt_perform_finish(SECRET_PROMPT(source), result, &error);
    if (answer) {
        g_task_return_pointer(task, answer, reinterpret_cast<GDestroyNotify>(g_variant_unref));
    } else if (error) {
        g_task_return_error(task, error);
    } else {
        g_task_return_new_error(task, keyringErrorDomain(), kServiceLeftWithPrompt,
                                "the keyring service went away with its prompt open");
    }
    g_object_unref(task);
}

void promptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer data) {
    GTask* task = g_task_new(self, cancellable, callback, data);
    secret_prompt_perform(prompt, nullptr, returnType, cancellable, promptPerformed, task);
}

GVariant* promptFinish(SecretService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

}  // namespace

static void corvane_secret_service_init(CorvaneSecretService*) {}

static void corvane_secret_service_class_init(CorvaneSecretServiceClass* klass) {
    klass->parent_class.prompt_async = promptAsync;
    klass->parent_class.prompt_finish = promptFinish;
}

GType promptingServiceType() { return corvane_secret_service_get_type(); }

ServiceLink::~ServiceLink() {
    if (service) g_object_unref(service);
    if (bus) g_object_unref(bus);
}

std::int32_t statusFrom(GError* error, WaitEnd end) {
    lastError() = error->message ? error->message : "";
    std::int32_t status = ks::internalComponent;
    if (end == WaitEnd::serviceGone) {
        // Whatever the library made of it: the owner asked left the name.
        if (lastError().empty() || error->domain == G_IO_ERROR)
            lastError() = "the keyring service left the bus with the call out";
        status = ks::serviceStopped;
    } else if (error->domain == keyringErrorDomain()) {
        status = ks::serviceStopped;
    } else if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED: status = ks::interactionNotAllowed; break;
        case SECRET_ERROR_NO_SUCH_OBJECT: status = ks::itemNotFound; break;
        default: break;
        }
    } else if (error->domain == G_IO_ERROR) {
        if (error->code != G_IO_ERROR_CANCELLED) status = ks::notAvailable;
        else status = end == WaitEnd::timedOut ? ks::notAnswering : ks::userCanceled;
    } else if (error->domain == G_DBUS_ERROR) {
        // No reply: the service left the bus with the call still out.
        if (error->code == G_DBUS_ERROR_NO_REPLY) status = ks::serviceStopped;
        else if (error->code == G_DBUS_ERROR_TIMEOUT) status = ks::notAnswering;
        else status = ks::notAvailable;
    }
    g_error_free(error);
    if (status == ks::serviceStopped) serviceSeen = true;
    // Gone after it answered: stopped, not missing from this desktop.
    if (status == ks::notAvailable && serviceSeen) status = ks::serviceStopped;
    return status;
}

namespace {

// A proxy's signal subscriptions belong to the context it was opened in,
// that call's own; when the proxy goes, GDBus frees their data in idles
// there, which nobody runs once that call has ended. The service keeps the
// context and runs them as it goes.
void keepOpeningContext(SecretService* service, GMainContext* context) {
    g_object_set_data_full(G_OBJECT(service), "corvane-opened-in", g_main_context_ref(context), [](gpointer c) {
        auto* opened = static_cast<GMainContext*>(c);
        pumpContext(opened, RequestState::kDrainLimit);
        g_main_context_unref(opened);
    });
}

std::int32_t leftBehind() {
    lastError() = "the keyring did not answer in time";
    return ks::notAnswering;
}

// The unique name owning the service's name now; empty when none does.
std::int32_t ownerNow(Requests& requests, GDBusConnection* bus, std::string& owner) {
    owner.clear();
    GAsyncResult* result = requests.run([bus](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
        g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(s)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, c, done, data);
    });
    if (!result) return leftBehind();
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(bus, result, &error);
    g_object_unref(result);
    if (answer) {
        const gchar* name = nullptr;
        g_variant_get(answer, "(&s)", &name);
        owner = name ? name : "";
        g_variant_unref(answer);
        return ks::success;
    }
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        g_error_free(error);
        return ks::success;
    }
    return statusFrom(error, requests.end());
}

}  // namespace

std::int32_t connectService(Requests& requests, ServiceLink& out) {
    GAsyncResult* result = requests.run([](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
        g_bus_get(G_BUS_TYPE_SESSION, c, done, data);
    });
    if (!result) return leftBehind();
    GError* error = nullptr;
    out.bus = g_bus_get_finish(result, &error);
    g_object_unref(result);
    if (!out.bus) return statusFrom(error, requests.end());

    requests.watchService(out.bus);
    std::string owner;
    if (const std::int32_t s = ownerNow(requests, out.bus, owner); s != ks::success) return s;
    if (!owner.empty()) {
        serviceSeen = true;
        requests.followOwner(owner);
    }
    {
        Kept& k = kept();
        std::lock_guard lock(k.mutex);
        if (k.stopped && owner.empty()) {
            lastError() = "the keyring service stopped";
            return ks::serviceStopped;
        }
        k.stopped = false;
        if (k.service && !owner.empty() && k.owner == owner) {
            out.service = SECRET_SERVICE(g_object_ref(k.service));
            out.owner = owner;
        }
    }
    if (!out.service) {
        // With no owner now, a bus that starts services on demand starts one.
        result = requests.run([](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_service_open(promptingServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, c, done, data);
        });
        if (!result) return leftBehind();
        out.service = secret_service_open_finish(result, &error);
        g_object_unref(result);
        if (!out.service) return statusFrom(error, requests.end());
        keepOpeningContext(out.service, requests.context());
        gchar* opened = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(out.service));
        out.owner = opened ? opened : owner;
        g_free(opened);
        SecretService* replaced = nullptr;
        {
            Kept& k = kept();
            std::lock_guard lock(k.mutex);
            if (k.service && k.owner == out.owner) {
                // Another call opened one for this owner meanwhile: one is kept.
                replaced = std::exchange(out.service, SECRET_SERVICE(g_object_ref(k.service)));
            } else {
                replaced = std::exchange(k.service, SECRET_SERVICE(g_object_ref(out.service)));
                k.owner = out.owner;
            }
        }
        if (replaced) g_object_unref(replaced);
    }
    requests.followOwner(out.owner);
    serviceSeen = true;
    return ks::success;
}

void dropStoppedService() {
    SecretService* dropped = nullptr;
    {
        Kept& k = kept();
        std::lock_guard lock(k.mutex);
        dropped = std::exchange(k.service, nullptr);
        k.owner.clear();
        k.stopped = true;
    }
    if (dropped) g_object_unref(dropped);
}

void askStoppedServiceAgain() {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    k.stopped = false;
}

}  // namespace corvane::platform::keyring
