#include "platform/qt/keychain/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <mutex>
#include <set>

#include "platform/base/background_work.h"

namespace corvane::platform {
namespace {

thread_local std::string tlsLastError;

// Calls waiting for the Secret Service. A keyring that shows its own prompt,
// or does not answer at all, keeps a call waiting as long as it likes; at the
// end of the process the canceller below cuts every waiting call short, and
// calls made after it fail at once (as cancelled).
struct WaitingCalls {
    std::mutex mutex;
    std::multiset<std::string> calls;
};

WaitingCalls& waitingCalls() {
    static auto* calls = new WaitingCalls;
    return *calls;
}

GCancellable* endOfProcessCancellable() {
    static GCancellable* cancellable = [] {
        GCancellable* c = g_cancellable_new();
        addBackgroundCanceller([c] {
            std::vector<std::string> cut;
            {
                std::lock_guard lock(waitingCalls().mutex);
                cut.assign(waitingCalls().calls.begin(), waitingCalls().calls.end());
            }
            g_cancellable_cancel(c);
            return cut;
        });
        return c;
    }();
    return cancellable;
}

class WaitingCall {
public:
    WaitingCall(const char* what, const std::string& service, const std::optional<std::string>& account) {
        std::string text = std::string("keyring ") + what + " " + service;
        if (account) text += "/" + *account;
        std::lock_guard lock(waitingCalls().mutex);
        entry_ = waitingCalls().calls.insert(std::move(text));
    }
    ~WaitingCall() {
        std::lock_guard lock(waitingCalls().mutex);
        waitingCalls().calls.erase(entry_);
    }
    WaitingCall(const WaitingCall&) = delete;
    WaitingCall& operator=(const WaitingCall&) = delete;

private:
    std::multiset<std::string>::iterator entry_;
};

// Items stored by other tools (secret-tool, older builds) carry other schema
// names; matching on attributes only keeps them visible.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "dev.fennory.corvane.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

struct HashTable {
    GHashTable* t;
    HashTable() : t(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {}
    ~HashTable() { g_hash_table_unref(t); }
    void set(const char* k, const std::string& v) { g_hash_table_insert(t, g_strdup(k), g_strdup(v.c_str())); }
};

std::int32_t statusFrom(GError* error) {
    tlsLastError = error->message ? error->message : "";
    std::int32_t status = keychain_status::internalComponent;
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED: status = keychain_status::interactionNotAllowed; break;
        case SECRET_ERROR_NO_SUCH_OBJECT: status = keychain_status::itemNotFound; break;
        default: break;
        }
    } else if (error->domain == G_IO_ERROR) {
        status = error->code == G_IO_ERROR_CANCELLED ? keychain_status::userCanceled
                                                      : keychain_status::notAvailable;
    } else if (error->domain == G_DBUS_ERROR) {
        status = keychain_status::notAvailable;
    }
    g_error_free(error);
    return status;
}

std::int32_t findItems(GHashTable* attributes, bool loadData, std::vector<KeychainFoundItem>& out) {
    GError* error = nullptr;
    GList* found = secret_password_searchv_sync(schema(), attributes, SECRET_SEARCH_ALL, endOfProcessCancellable(), &error);
    if (error) return statusFrom(error);
    std::int32_t status = keychain_status::success;
    for (GList* l = found; l; l = l->next) {
        auto* item = SECRET_RETRIEVABLE(l->data);
        KeychainFoundItem entry;
        GHashTable* attrs = secret_retrievable_get_attributes(item);
        if (attrs) {
            if (auto* s = static_cast<const char*>(g_hash_table_lookup(attrs, "service"))) entry.service = s;
            if (auto* a = static_cast<const char*>(g_hash_table_lookup(attrs, "account"))) entry.account = a;
            g_hash_table_unref(attrs);
        }
        if (gchar* label = secret_retrievable_get_label(item)) {
            entry.label = label;
            g_free(label);
        }
        if (loadData) {
            GError* readError = nullptr;
            SecretValue* value = secret_retrievable_retrieve_secret_sync(item, endOfProcessCancellable(), &readError);
            if (readError) {
                status = statusFrom(readError);
                break;
            }
            if (value) {
                gsize len = 0;
                const gchar* bytes = secret_value_get(value, &len);
                entry.data = std::vector<std::uint8_t>(bytes, bytes + len);
                secret_value_unref(value);
            }
        }
        out.push_back(std::move(entry));
    }
    g_list_free_full(found, g_object_unref);
    if (status != keychain_status::success) {
        out.clear();
        return status;
    }
    return out.empty() ? keychain_status::itemNotFound : keychain_status::success;
}

std::int32_t store(const std::string& service, const std::string& account, const std::string& label,
                   const std::vector<std::uint8_t>& data, const std::optional<std::string>& scope) {
    HashTable attrs;
    attrs.set("service", service);
    attrs.set("account", account);
    if (scope) attrs.set("scope", *scope);
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(data.data()),
                                          static_cast<gssize>(data.size()), "text/plain");
    GError* error = nullptr;
    gboolean ok = secret_password_storev_binary_sync(schema(), attrs.t, SECRET_COLLECTION_DEFAULT,
                                                     label.c_str(), value, endOfProcessCancellable(), &error);
    secret_value_unref(value);
    if (error) return statusFrom(error);
    return ok ? keychain_status::success : keychain_status::internalComponent;
}

std::int32_t exists(const std::string& service, const std::string& account) {
    HashTable attrs;
    attrs.set("service", service);
    attrs.set("account", account);
    std::vector<KeychainFoundItem> items;
    return findItems(attrs.t, false, items);
}

// The items of a service and account that a scope addresses, the ones
// carrying the scope's value first. Each entry holds a reference.
struct ScopedItems {
    std::vector<SecretRetrievable*> items;
    ScopedItems() = default;
    ScopedItems(const ScopedItems&) = delete;
    ScopedItems& operator=(const ScopedItems&) = delete;
    ~ScopedItems() {
        for (auto* item : items) g_object_unref(item);
    }
};

std::int32_t scopedItems(const std::string& service, const std::string& account, const KeychainScope& scope,
                         ScopedItems& out) {
    HashTable attrs;
    attrs.set("service", service);
    attrs.set("account", account);
    GError* error = nullptr;
    GList* found = secret_password_searchv_sync(
        schema(), attrs.t, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), endOfProcessCancellable(), &error);
    if (error) return statusFrom(error);
    std::vector<SecretRetrievable*> unscoped;
    for (GList* l = found; l; l = l->next) {
        auto* item = SECRET_RETRIEVABLE(l->data);
        std::optional<std::string> itemScope;
        if (GHashTable* a = secret_retrievable_get_attributes(item)) {
            if (auto* v = static_cast<const char*>(g_hash_table_lookup(a, "scope"))) itemScope = v;
            g_hash_table_unref(a);
        }
        if (!scope.value || itemScope == scope.value) {
            out.items.push_back(SECRET_RETRIEVABLE(g_object_ref(item)));
        } else if (!itemScope && scope.includeUnscoped) {
            unscoped.push_back(SECRET_RETRIEVABLE(g_object_ref(item)));
        }
    }
    g_list_free_full(found, g_object_unref);
    out.items.insert(out.items.end(), unscoped.begin(), unscoped.end());
    return out.items.empty() ? keychain_status::itemNotFound : keychain_status::success;
}

bool isEveryItem(const KeychainScope& scope) { return !scope.value; }

}  // namespace

std::int32_t SecretServiceKeychain::add(const std::string& service, const std::string& account,
                                        const std::string& label, const std::vector<std::uint8_t>& data,
                                        const KeychainScope& scope) {
    WaitingCall call("add", service, account);
    std::int32_t status = keychain_status::itemNotFound;
    if (isEveryItem(scope)) {
        status = exists(service, account);
    } else {
        ScopedItems items;
        status = scopedItems(service, account, scope, items);
    }
    if (status == keychain_status::success) return keychain_status::duplicateItem;
    if (status != keychain_status::itemNotFound) return status;
    return store(service, account, label, data, scope.value);
}

std::int32_t SecretServiceKeychain::update(const std::string& service, const std::string& account,
                                           const std::string& label, const std::vector<std::uint8_t>& data) {
    WaitingCall call("update", service, account);
    std::int32_t status = exists(service, account);
    if (status != keychain_status::success) return status;
    // The default collection replaces the item with the same attributes.
    return store(service, account, label, data, std::nullopt);
}

std::int32_t SecretServiceKeychain::copyData(const std::string& service, const std::string& account,
                                             std::vector<std::uint8_t>& out, const KeychainScope& scope) {
    WaitingCall call("read", service, account);
    SecretValue* value = nullptr;
    GError* error = nullptr;
    if (isEveryItem(scope)) {
        HashTable attrs;
        attrs.set("service", service);
        attrs.set("account", account);
        value = secret_password_lookupv_binary_sync(schema(), attrs.t, endOfProcessCancellable(), &error);
    } else {
        ScopedItems items;
        const std::int32_t status = scopedItems(service, account, scope, items);
        if (status != keychain_status::success) return status;
        value = secret_retrievable_retrieve_secret_sync(items.items.front(), endOfProcessCancellable(), &error);
    }
    if (error) return statusFrom(error);
    if (!value) return keychain_status::itemNotFound;
    gsize len = 0;
    const gchar* bytes = secret_value_get(value, &len);
    out.assign(bytes, bytes + len);
    secret_value_unref(value);
    return keychain_status::success;
}

std::int32_t SecretServiceKeychain::remove(const std::string& service, const std::string& account,
                                           const KeychainScope& scope) {
    WaitingCall call("remove", service, account);
    GError* error = nullptr;
    if (isEveryItem(scope)) {
        HashTable attrs;
        attrs.set("service", service);
        attrs.set("account", account);
        gboolean removed = secret_password_clearv_sync(schema(), attrs.t, endOfProcessCancellable(), &error);
        if (error) return statusFrom(error);
        return removed ? keychain_status::success : keychain_status::itemNotFound;
    }
    ScopedItems items;
    const std::int32_t status = scopedItems(service, account, scope, items);
    if (status != keychain_status::success) return status;
    for (auto* item : items.items) {
        // Items of the Secret Service over D-Bus; nothing else is searched here.
        if (!SECRET_IS_ITEM(item)) return keychain_status::internalComponent;
        if (!secret_item_delete_sync(SECRET_ITEM(item), endOfProcessCancellable(), &error)) {
            return error ? statusFrom(error) : keychain_status::internalComponent;
        }
    }
    return keychain_status::success;
}

// Every item of every collection; attribute searches need at least one attribute.
static std::int32_t allItems(bool loadData, std::vector<KeychainFoundItem>& out) {
    GError* error = nullptr;
    SecretService* secretService = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, endOfProcessCancellable(), &error);
    if (error) return statusFrom(error);
    GList* collections = secret_service_get_collections(secretService);
    std::int32_t status = keychain_status::success;
    for (GList* c = collections; c && status == keychain_status::success; c = c->next) {
        auto* collection = SECRET_COLLECTION(c->data);
        if (!secret_collection_load_items_sync(collection, endOfProcessCancellable(), &error)) {
            status = statusFrom(error);
            break;
        }
        GList* items = secret_collection_get_items(collection);
        for (GList* i = items; i; i = i->next) {
            auto* item = SECRET_ITEM(i->data);
            KeychainFoundItem entry;
            if (GHashTable* attrs = secret_item_get_attributes(item)) {
                if (auto* sv = static_cast<const char*>(g_hash_table_lookup(attrs, "service"))) entry.service = sv;
                if (auto* a = static_cast<const char*>(g_hash_table_lookup(attrs, "account"))) entry.account = a;
                g_hash_table_unref(attrs);
            }
            if (gchar* label = secret_item_get_label(item)) {
                entry.label = label;
                g_free(label);
            }
            if (loadData && entry.account) {
                std::vector<std::uint8_t> data;
                if (SecretServiceKeychain::copyData(entry.service, *entry.account, data) == keychain_status::success) {
                    entry.data = std::move(data);
                }
            }
            out.push_back(std::move(entry));
        }
        g_list_free_full(items, g_object_unref);
    }
    g_list_free_full(collections, g_object_unref);
    g_object_unref(secretService);
    if (status != keychain_status::success) {
        out.clear();
        return status;
    }
    return out.empty() ? keychain_status::itemNotFound : keychain_status::success;
}

std::int32_t SecretServiceKeychain::search(const std::optional<std::string>& service, bool loadData,
                                           std::vector<KeychainFoundItem>& out) {
    WaitingCall call("search", service ? *service : std::string("(every service)"), std::nullopt);
    out.clear();
    if (!service) return allItems(loadData, out);
    HashTable attrs;
    attrs.set("service", *service);
    return findItems(attrs.t, loadData, out);
}

std::string SecretServiceKeychain::lastErrorDetail() { return tlsLastError; }

}  // namespace corvane::platform
