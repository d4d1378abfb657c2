/*
 * Carries one keyring operation through libsecret's asynchronous requests and turns their outcomes
 * into status codes. A call is opened first, which fills the service link that the later requests
 * use. A request without a result ends in leftBehind and one with a GError in fail; both pass
 * through failed, which records stalls and stopped services for the calls that follow. Unlocking
 * and creating the default keyring go through the shared prompt code instead, which has its own
 * time limit and allows one prompt at a time.
 */
#include "platform/qt/keychain/keyring_call.h"

#include "platform/qt/keychain/keyring_prompts.h"

namespace corvane::platform::keyring {
namespace {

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

// The length is given explicitly, so zero bytes inside the secret survive. The caller owns the
// returned value and must unref it.
SecretValue* textValue(const std::vector<std::uint8_t>& data) {
    return secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()),
                            "text/plain");
}

std::int32_t lockedStatus() {
    lastError() = "the keyring is locked";
    return ks::interactionNotAllowed;
}

}  // namespace

std::optional<std::string> attribute(SecretItem* item, const char* name) {
    std::optional<std::string> out;
    if (GHashTable* attrs = secret_item_get_attributes(item)) {
        // The looked-up string belongs to the table, so it is copied before the table is released.
        // A missing attribute gives nullopt, an empty one an empty string.
        if (auto* v = static_cast<const char*>(g_hash_table_lookup(attrs, name))) out = v;
        g_hash_table_unref(attrs);
    }
    return out;
}

Call::Call(const char* what, CallKind kind, const std::string& service, const std::optional<std::string>& account,
           bool everything)
    : waiting_(what, kind, service, account),
      requests_(SecretServiceKeychain::timeLimits().call, kind),
      everything_(everything) {
    // Clears the text of an earlier call, which could otherwise be read as the reason for this
    // one's status.
    lastError().clear();
}

std::int32_t Call::open() {
    // An earlier stall is reported here, before any connection is tried.
    if (const std::int32_t s = beforeCall(); s != ks::success) return s;
    return failed(connectService(requests_, link_));
}

// Hands the status back unchanged, success included. A noted stall makes beforeCall turn down
// later calls until askAgain clears it.
std::int32_t Call::failed(std::int32_t status) {
    if (status == ks::serviceStopped) forgetStoppedService();
    if (status == ks::notAnswering) noteStall();
    return status;
}

std::int32_t Call::fail(GError* error) { return failed(statusFrom(error, requests_.end())); }

std::int32_t Call::leftBehind() {
    // Asked first because a service that left and one that is slow both give no result; only the
    // slow one may count as a stall.
    if (requests_.serviceGone()) {
        lastError() = "the keyring service left the bus with the call out";
        return failed(ks::serviceStopped);
    }
    lastError() = "the keyring did not answer in time";
    return failed(ks::notAnswering);
}

// Searches, unlocks all the locked matches with one request, then searches again. A search that
// finds nothing to unlock returns at once, without a prompt.
std::int32_t Call::unlockedItems(GHashTable* attributes, bool loadData, ItemList& out) {
    const auto flags =
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (loadData ? SECRET_SEARCH_LOAD_SECRETS : 0));
    if (const std::int32_t s = search(attributes, flags, out); s != ks::success) return s;
    GList* locked = lockedToAsk(out.items);
    if (!locked) return ks::success;
    const std::int32_t s = unlockOnce(requests_.context(), link_, locked);
    // Frees the list nodes only; the items belong to out. This must come before the second search,
    // which releases them.
    g_list_free(locked);
    if (s != ks::success) return s;
    // Found anew: the items found before still show their locked state.
    if (const std::int32_t again = search(attributes, flags, out); again != ks::success) return again;
    // unlockOnce reports success when at least one object was unlocked. With two locked items and
    // one of them unlocked, it succeeds, and this check still returns the locked status.
    if (GList* still = lockedToAsk(out.items)) {
        g_list_free(still);
        return lockedStatus();
    }
    return ks::success;
}

std::int32_t Call::loadSecret(SecretItem* item, std::vector<std::uint8_t>& out) {
    // The search may have loaded the secret already; a request goes out only when it did not.
    SecretValue* value = secret_item_get_secret(item);
    if (!value) {
        GAsyncResult* result = requests_.run([item](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_item_load_secret(item, c, done, data);
        });
        if (!result) return leftBehind();
        GError* error = nullptr;
        secret_item_load_secret_finish(item, result, &error);
        g_object_unref(result);
        if (error) return fail(error);
        value = secret_item_get_secret(item);
    }
    if (!value) return ks::itemNotFound;
    gsize len = 0;
    const gchar* bytes = secret_value_get(value, &len);
    // The bytes belong to the value, so they are copied before it is released.
    out.assign(bytes, bytes + len);
    secret_value_unref(value);
    return ks::success;
}

std::int32_t Call::deleteItem(SecretItem* item) {
    return finish(
        [item](GCancellable* c, GAsyncReadyCallback done, gpointer data) { secret_item_delete(item, c, done, data); },
        [item](GAsyncResult* r, GError** e) { return secret_item_delete_finish(item, r, e); });
}

// Secret first, label second: an error on the secret leaves the label untouched, while an error on
// the label comes back with the new secret already stored.
std::int32_t Call::replaceSecret(SecretItem* item, const std::string& label, const std::vector<std::uint8_t>& data) {
    SecretValue* value = textValue(data);
    std::int32_t s = finish(
        [&](GCancellable* c, GAsyncReadyCallback done, gpointer d) { secret_item_set_secret(item, value, c, done, d); },
        [item](GAsyncResult* r, GError** e) { return secret_item_set_secret_finish(item, r, e); });
    secret_value_unref(value);
    if (s != ks::success) return s;
    return finish(
        [&](GCancellable* c, GAsyncReadyCallback done, gpointer d) {
            secret_item_set_label(item, label.c_str(), c, done, d);
        },
        [item](GAsyncResult* r, GError** e) { return secret_item_set_label_finish(item, r, e); });
}

std::int32_t Call::create(GHashTable* attributes, const std::string& label, const std::vector<std::uint8_t>& data) {
    SecretCollection* collection = nullptr;
    if (const std::int32_t s = defaultCollection(collection); s != ks::success) return s;
    if (!collection) {
        // No default keyring yet: the keyring asks the person for one.
        if (const std::int32_t s = createDefaultCollection(); s != ks::success) return s;
        if (const std::int32_t s = defaultCollection(collection); s != ks::success) return s;
        if (!collection) return lockedStatus();
    }
    std::int32_t status = createItem(collection, attributes, label, data);
    // Read as a locked collection: one unlock and one retry, whose status is final, so a second
    // refusal cannot loop.
    if (status == ks::interactionNotAllowed) {
        GList* objects = g_list_append(nullptr, collection);
        status = unlockOnce(requests_.context(), link_, objects);
        g_list_free(objects);
        if (status == ks::success) status = createItem(collection, attributes, label, data);
    }
    g_object_unref(collection);
    return status;
}

std::int32_t Call::search(GHashTable* attributes, SecretSearchFlags flags, ItemList& out) {
    // Releases the previous results, so item pointers taken from out before a search must not be
    // used after it.
    out.reset();
    // An empty attribute set lists every item; a schema would refuse it.
    const SecretSchema* match = g_hash_table_size(attributes) ? schema() : nullptr;
    SecretService* service = link_.service;
    GAsyncResult* result = requests_.run([&](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
        secret_service_search(service, match, attributes, flags, c, done, data);
    });
    if (!result) return leftBehind();
    GError* error = nullptr;
    out.items = secret_service_search_finish(service, result, &error);
    g_object_unref(result);
    if (error) return fail(error);
    return ks::success;
}

// The locked items worth an unlock (a list of borrowed pointers).
GList* Call::lockedToAsk(GList* items) {
    GList* locked = nullptr;
    for (GList* l = items; l; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        if (!secret_item_get_locked(item)) continue;
        // The test on everything_ comes first, so the default collection is looked up only for a
        // full listing that meets a locked item.
        if (everything_ && !inDefaultCollection(item)) continue;
        locked = g_list_append(locked, item);
    }
    return locked;
}

bool Call::inDefaultCollection(SecretItem* item) {
    if (!defaultPath_) {
        // Set before the lookup so that a failed one is not repeated; the path then stays empty
        // and each item counts as outside the default collection.
        defaultPath_ = std::string();
        SecretCollection* collection = nullptr;
        if (defaultCollection(collection) == ks::success && collection) {
            // The closing slash keeps similar names apart: "/c/login/" is a prefix of "/c/login/7"
            // but not of "/c/login2/7".
            defaultPath_ = std::string(g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection))) + "/";
            g_object_unref(collection);
        }
    }
    const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
    return !defaultPath_->empty() && path.rfind(*defaultPath_, 0) == 0;
}

// Success with a null out means that no default collection is set, which create relies on. A
// non-null one is owned by the caller.
std::int32_t Call::defaultCollection(SecretCollection*& out) {
    SecretService* service = link_.service;
    GAsyncResult* result = requests_.run([service](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
        secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, c, done, data);
    });
    if (!result) return leftBehind();
    GError* error = nullptr;
    out = secret_collection_for_alias_finish(result, &error);
    g_object_unref(result);
    if (error) return fail(error);
    return ks::success;
}

std::int32_t Call::createDefaultCollection() {
    SecretService* service = link_.service;
    return askOnce(
        requests_.context(), link_,
        [service](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_collection_create(service, "Login", SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE, c,
                                     done, data);
        },
        [](GAsyncResult* result) {
            GError* error = nullptr;
            SecretCollection* created = secret_collection_create_finish(result, &error);
            if (error) return statusFrom(error, WaitEnd::answered);
            // No collection and no error is treated as a prompt that was turned down.
            if (!created) return ks::interactionNotAllowed;
            g_object_unref(created);
            return ks::success;
        });
}

std::int32_t Call::createItem(SecretCollection* collection, GHashTable* attributes, const std::string& label,
                              const std::vector<std::uint8_t>& data) {
    SecretValue* value = textValue(data);
    // No schema: the item carries exactly the attributes given.
    GAsyncResult* result = requests_.run([&](GCancellable* c, GAsyncReadyCallback done, gpointer d) {
        secret_item_create(collection, nullptr, attributes, label.c_str(), value, SECRET_ITEM_CREATE_NONE, c, done,
                           d);
    });
    secret_value_unref(value);
    if (!result) return leftBehind();
    GError* error = nullptr;
    SecretItem* item = secret_item_create_finish(result, &error);
    g_object_unref(result);
    if (item) g_object_unref(item);
    if (error) return fail(error);
    // Tests the pointer only; its reference is already dropped, as callers need just the status.
    return item ? ks::success : ks::internalComponent;
}

}  // namespace corvane::platform::keyring
