#pragma once
// One public call of the keyring layer: its own requests within the call
// limit, on the Secret Service that owns the name when it starts, whose
// name it follows to its end. Internal to platform/qt/keychain.
#include <libsecret/secret.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/keychain/keyring_requests.h"
#include "platform/qt/keychain/keyring_service.h"

namespace corvane::platform::keyring {

struct HashTable {
    GHashTable* t;
    HashTable() : t(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {}
    ~HashTable() { g_hash_table_unref(t); }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    void set(const char* k, const std::string& v) { g_hash_table_insert(t, g_strdup(k), g_strdup(v.c_str())); }
};

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { reset(); }
    void reset() {
        g_list_free_full(items, g_object_unref);
        items = nullptr;
    }
};

std::optional<std::string> attribute(SecretItem* item, const char* name);

class Call {
public:
    // `everything`: the call lists every item of every keyring; of those, only
    // the locked ones in the default collection, where this program stores,
    // are worth an unlock, and the others are left out.
    Call(const char* what, CallKind kind, const std::string& service, const std::optional<std::string>& account,
         bool everything = false);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The service, unless a stall stands or it cannot be reached.
    std::int32_t open();

    // The items that match, the locked ones unlocked first (a locked item
    // shows its attributes only once unlocked). With `loadData`, their
    // values too, where the keyring hands them with the search.
    std::int32_t unlockedItems(GHashTable* attributes, bool loadData, ItemList& out);

    // A listing of everything leaves out what stays locked.
    bool leftOut(SecretItem* item) const { return everything_ && secret_item_get_locked(item); }

    std::int32_t loadSecret(SecretItem* item, std::vector<std::uint8_t>& out);
    std::int32_t deleteItem(SecretItem* item);
    std::int32_t replaceSecret(SecretItem* item, const std::string& label, const std::vector<std::uint8_t>& data);
    // A new item in the default collection, unlocked first when locked.
    std::int32_t create(GHashTable* attributes, const std::string& label, const std::vector<std::uint8_t>& data);

private:
    std::int32_t fail(GError* error);
    std::int32_t failed(std::int32_t status);
    std::int32_t leftBehind();

    // A request whose finish answers only success or an error.
    template <class Start, class Finish>
    std::int32_t finish(Start start, Finish finishWith) {
        GAsyncResult* result = requests_.run(start);
        if (!result) return leftBehind();
        GError* error = nullptr;
        const gboolean ok = finishWith(result, &error);
        g_object_unref(result);
        if (error) return fail(error);
        return ok ? ks::success : ks::internalComponent;
    }

    std::int32_t search(GHashTable* attributes, SecretSearchFlags flags, ItemList& out);
    GList* lockedToAsk(GList* items);
    bool inDefaultCollection(SecretItem* item);
    std::int32_t defaultCollection(SecretCollection*& out);
    std::int32_t createDefaultCollection();
    std::int32_t createItem(SecretCollection* collection, GHashTable* attributes, const std::string& label,
                            const std::vector<std::uint8_t>& data);

    WaitingCall waiting_;
    Requests requests_;
    bool everything_;
    ServiceLink link_;
    std::optional<std::string> defaultPath_;
};

}  // namespace corvane::platform::keyring
