/*
 * Adds, updates, reads, removes and lists password items, with one keyring Call per operation.
 * Such an operation opens its Call, looks items up by attributes, narrows them by scope in this
 * process where it takes one, and then acts; a status other than success normally ends it and is
 * returned. The order is fixed: open() must succeed before items are asked for, and the item list
 * must outlive the pointers picked from it. The time limits are shared by the whole process under
 * one mutex, and questions about prompts are handed on to the keyring functions.
 */
#include "platform/qt/keychain/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <mutex>
#include <utility>

#include "platform/qt/keychain/keyring_call.h"
#include "platform/qt/keychain/keyring_prompts.h"

namespace corvane::platform {
namespace {

using namespace keyring;
using Limits = SecretServiceKeychain::TimeLimits;

// Allocated once and never destroyed, so a thread that still reads the limits while the process
// exits does not meet a destroyed mutex.
std::mutex& limitsMutex() {
    static auto* m = new std::mutex;
    return *m;
}
// Hold limitsMutex() while using the reference; the getter and the setter below both do.
Limits& limitsValue() {
    static auto* l = new Limits;
    return *l;
}

// The scope is left out on purpose: a lookup that named it would not match items without the
// attribute, which includeUnscoped may ask for. inScope() sorts that out afterwards.
void setServiceAndAccount(HashTable& attrs, const std::string& service, const std::string& account) {
    attrs.set("service", service);
    attrs.set("account", account);
}

// The items a scope addresses, the ones carrying the scope's value first.
std::vector<SecretItem*> inScope(GList* items, const KeychainScope& scope) {
    // With items scoped A, none and B, scope A gives [A], or [A, none] with includeUnscoped; an
    // absent scope gives all three in list order. The pointers are borrowed from the list, no
    // reference is taken.
    std::vector<SecretItem*> out, unscoped;
    for (GList* l = items; l; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        const auto itemScope = attribute(item, "scope");
        if (!scope.value || itemScope == scope.value) out.push_back(item);
        else if (!itemScope && scope.includeUnscoped) unscoped.push_back(item);
    }
    out.insert(out.end(), unscoped.begin(), unscoped.end());
    return out;
}

// A missing service reads as an empty string while a missing account stays absent. The label is a
// copy that libsecret hands over, hence the g_free. The secret is not touched here; search() fills
// it in.
KeychainFoundItem foundItem(SecretItem* item) {
    KeychainFoundItem entry;
    entry.service = attribute(item, "service").value_or(std::string());
    entry.account = attribute(item, "account");
    if (gchar* label = secret_item_get_label(item)) {
        entry.label = label;
        g_free(label);
    }
    return entry;
}

}  // namespace

std::int32_t SecretServiceKeychain::add(const std::string& service, const std::string& account,
                                        const std::string& label, const std::vector<std::uint8_t>& data,
                                        const KeychainScope& scope) {
    Call call("add", CallKind::write, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, false, items); s != ks::success) return s;
    // With an absent scope any item of this service and account counts as a duplicate, whatever
    // scope it carries.
    if (!inScope(items.items, scope).empty()) return ks::duplicateItem;
    // Set only after the lookup, which uses the same table: set earlier, it would hide an unscoped
    // item that includeUnscoped counts as a duplicate.
    if (scope.value) attrs.set("scope", *scope.value);
    return call.create(attrs.t, label, data);
}

std::int32_t SecretServiceKeychain::update(const std::string& service, const std::string& account,
                                           const std::string& label, const std::vector<std::uint8_t>& data) {
    Call call("update", CallKind::write, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, false, items); s != ks::success) return s;
    if (!items.items) return ks::itemNotFound;
    // No scope is taken, so every item of this service and account gets the new value and label. A
    // failure ends the loop, and the items before it keep what was written.
    for (GList* l = items.items; l; l = l->next) {
        if (const std::int32_t s = call.replaceSecret(SECRET_ITEM(l->data), label, data); s != ks::success) return s;
    }
    return ks::success;
}

std::int32_t SecretServiceKeychain::copyData(const std::string& service, const std::string& account,
                                             std::vector<std::uint8_t>& out, const KeychainScope& scope) {
    Call call("read", CallKind::read, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, true, items); s != ks::success) return s;
    const auto chosen = inScope(items.items, scope);
    if (chosen.empty()) return ks::itemNotFound;
    // inScope() puts items that carry the scope first, so an unscoped item is read only when there
    // is no scoped one.
    return call.loadSecret(chosen.front(), out);
}

std::int32_t SecretServiceKeychain::remove(const std::string& service, const std::string& account,
                                           const KeychainScope& scope) {
    Call call("remove", CallKind::write, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, false, items); s != ks::success) return s;
    const auto chosen = inScope(items.items, scope);
    if (chosen.empty()) return ks::itemNotFound;
    for (SecretItem* item : chosen) {
        if (const std::int32_t s = call.deleteItem(item); s != ks::success) return s;
    }
    return ks::success;
}

std::int32_t SecretServiceKeychain::search(const std::optional<std::string>& service, bool loadData,
                                           std::vector<KeychainFoundItem>& out) {
    out.clear();
    // Without a service: every item of every keyring, as no attribute is
    // common to them all.
    Call call("search", CallKind::read, service ? *service : std::string("(every service)"), std::nullopt, !service);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    if (service) attrs.set("service", *service);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, loadData, items); s != ks::success) return s;
    for (GList* l = items.items; l; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        if (call.leftOut(item)) continue;
        KeychainFoundItem entry = foundItem(item);
        if (loadData) {
            std::vector<std::uint8_t> data;
            const std::int32_t s = call.loadSecret(item, data);
            // An item whose secret is not found stays in the result without data; any other
            // failure empties the result, so the caller never gets a partial list. If the second
            // of three items answers itemNotFound, three entries return; if it answers
            // notAnswering, none do and the status is -1001.
            if (s == ks::success) {
                entry.data = std::move(data);
            } else if (s != ks::itemNotFound) {
                out.clear();
                return s;
            }
        }
        out.push_back(std::move(entry));
    }
    return out.empty() ? ks::itemNotFound : ks::success;
}

std::string SecretServiceKeychain::lastErrorDetail() { return lastError(); }

SecretServiceKeychain::TimeLimits SecretServiceKeychain::timeLimits() {
    std::lock_guard lock(limitsMutex());
    return limitsValue();
}

void SecretServiceKeychain::setTimeLimits(TimeLimits limits) {
    std::lock_guard lock(limitsMutex());
    limitsValue() = limits;
}

// The qualifier is needed: a plain askAgain() would name this member and call itself without end.
// The same goes for the other forwards that share a name with their target.
void SecretServiceKeychain::askAgain() { keyring::askAgain(); }

bool SecretServiceKeychain::unlockPromptOpen() { return keyring::promptOut(); }

bool SecretServiceKeychain::promptLeftOut() { return keyring::promptLeftOut(); }

std::optional<std::int32_t> SecretServiceKeychain::takeLeftOutAnswer() { return keyring::takeLeftOutAnswer(); }

void SecretServiceKeychain::setPromptListener(std::function<void()> listener) {
    keyring::setPromptListener(std::move(listener));
}

// Keeps the earlier value so that guards nest: an inner one saves true and puts true back, and
// prompts stay forbidden until the outer one ends. Guards must therefore end in reverse order, on
// the thread that made them.
SecretServiceKeychain::NoUnlockPrompt::NoUnlockPrompt() : previous_(unlockPromptForbidden()) {
    unlockPromptForbidden() = true;
}
SecretServiceKeychain::NoUnlockPrompt::~NoUnlockPrompt() { unlockPromptForbidden() = previous_; }

}  // namespace corvane::platform
