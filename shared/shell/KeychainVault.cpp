/*
 * Stores and fetches secrets in the platform keyring, or in process-memory maps when shell_storage
 * reports in-memory mode. The key-based operations share one fixed service and run the
 * access-group step before they reach the keyring, while the generic-password ones take service
 * and account from the caller and skip that step. Keyring status numbers become KeychainError, but
 * a missing item counts as an ordinary result. The OffMain variants run the same functions on
 * another thread, so errors surface at get().
 */
#include "shared/shell/KeychainVault.h"

#include "platform/base/system_log.h"
#include "shared/shell/AppLog.h"
#include "platform/qt/keychain/secret_service_keychain.h"
#include "shared/shell/ShellStorage.h"

#include <QUtf8StringView>

#include <map>
#include <set>
#include <mutex>
#include <unordered_map>

namespace corvane {
namespace {

namespace ks = platform::keychain_status;
using Keychain = platform::SecretServiceKeychain;
using Scope = KeychainVault::GenericPasswordScope;

bool isUtf8(const std::vector<std::uint8_t>& data) {
    return QUtf8StringView(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()))
        .isValidUtf8();
}

bool isUtf8(const std::string& s) { return QUtf8StringView(s.data(), static_cast<qsizetype>(s.size())).isValidUtf8(); }

// Empty data is valid UTF-8 and gives an empty string, so nullopt here means only that the bytes
// are not text.
std::optional<std::string> asText(const std::vector<std::uint8_t>& data) {
    if (!isUtf8(data)) return std::nullopt;
    return std::string(data.begin(), data.end());
}

// Searching backwards from position 0 can match only at the start: "mail.work" matches the prefix
// "mail." but not "work". An empty prefix matches every string, and an empty prefix list matches
// none.
bool startsWithAny(const std::string& s, const std::vector<std::string>& prefixes) {
    for (const auto& p : prefixes) {
        if (s.rfind(p, 0) == 0) return true;
    }
    return false;
}

struct MemoryGenericPasswordKey {
    std::string service;
    std::string account;
    Scope scope;
    // Scope takes part in the comparison, so the same service and account can hold one entry per
    // scope. The member order also sets the order in which the map is walked: service, account,
    // then scope.
    auto operator<=>(const MemoryGenericPasswordKey&) const = default;
};

// One mutex guards both maps. It is not recursive, so code that holds it must not call another
// function that locks it.
struct MemoryStores {
    std::mutex lock;
    std::unordered_map<std::string, std::string> keys;
    std::map<MemoryGenericPasswordKey, std::vector<std::uint8_t>> generic;
};

// Built on first use, which the language makes thread-safe. The reference comes back unlocked;
// callers take the lock before they touch either map.
MemoryStores& memory() {
    static MemoryStores m;
    return m;
}

void keychainLog(platform::LogLevel level, const std::string& text) {
    AppLog::systemOnly(level, "dev.fennory.corvane", "keychain", text);
}

// The key write step: add, or update data and label when the item exists.
void writeKeyItem(const std::string& key, const std::string& value) {
    // Checked before the keyring is asked, so a refused value leaves the stored item as it was.
    if (!isUtf8(value)) throw KeychainVault::KeychainError::encoding();
    const std::vector<std::uint8_t> data(value.begin(), value.end());
    std::int32_t status = Keychain::add(KeychainVault::service, key, KeychainVault::label(key), data);
    // Only a duplicate leads to an update, whose status then replaces the first one. Other
    // failures of the add go straight to the throw below.
    if (status == ks::duplicateItem) {
        status = Keychain::update(KeychainVault::service, key, KeychainVault::label(key), data);
    }
    if (status != ks::success) throw KeychainVault::KeychainError::unhandled(status);
}

// The two access groups are two values of the items' "scope" attribute.
// Items written before scopes existed carry none; they were written without
// naming a group, so they belong to the default one.
platform::KeychainScope keychainScope(Scope scope) {
    if (scope == Scope::sharedAccessGroup) return {CorvaneKeychainAccessGroup::shared(), false};
    return {"default", true};
}

// The async policy forces a separate thread instead of running the work lazily inside get(). The
// destructor of such a future waits for its task, so a caller that drops the result blocks until
// the operation ends.
template <class F>
auto offMain(F f) {
    return std::async(std::launch::async, std::move(f));
}

}  // namespace

namespace CorvaneKeychainAccessGroup {
std::string resolve(const std::vector<std::string>& entitledGroups) {
    const std::string dotted = "." + std::string(suffix);
    for (const auto& g : entitledGroups) {
        if (g == suffix) return g;
        // The size test keeps the subtraction from wrapping and demands something before the dot.
        // With the 27-character dotted suffix, the 31-character "TEAM.dev.fennory.corvane.shared"
        // is compared from position 4 and matches.
        if (g.size() > dotted.size() && g.compare(g.size() - dotted.size(), dotted.size(), dotted) == 0) return g;
    }
    return std::string(fallback);
}

std::string shared() { return resolve({}); }
}  // namespace CorvaneKeychainAccessGroup

KeychainVault::KeychainError KeychainVault::KeychainError::unhandled(std::int32_t status) {
    return KeychainError(Kind::unhandled, status, "Keyring status " + std::to_string(status));
}

KeychainVault::KeychainError KeychainVault::KeychainError::encoding() {
    return KeychainError(Kind::encoding, 0, "Could not encode secret as UTF-8");
}

namespace {
// The words describe() puts first, one set per reason; stored, so they stay.
constexpr std::pair<KeychainVault::KeychainError::Reason, std::string_view> kReasonWords[] = {
    {KeychainVault::KeychainError::Reason::locked, "locked"},
    {KeychainVault::KeychainError::Reason::noService, "no Secret Service"},
    {KeychainVault::KeychainError::Reason::notAnswering, "not answering"},
    {KeychainVault::KeychainError::Reason::waitingForUnlock, "waiting for the unlock prompt"},
    {KeychainVault::KeychainError::Reason::stopped, "Secret Service stopped"},
};
}  // namespace

KeychainVault::KeychainError::Reason KeychainVault::KeychainError::reason() const {
    // An encoding error carries status 0, which is no keyring answer, so its kind is tested before
    // the status is looked at.
    if (kind_ != Kind::unhandled) return Reason::other;
    switch (status_) {
    case ks::interactionNotAllowed: return Reason::locked;
    case ks::notAvailable: return Reason::noService;
    case ks::notAnswering: return Reason::notAnswering;
    case ks::unlockWaiting: return Reason::waitingForUnlock;
    case ks::serviceStopped: return Reason::stopped;
    default: return Reason::other;
    }
}

std::string KeychainVault::KeychainError::describe() const {
    for (const auto& [r, words] : kReasonWords)
        if (r == reason()) return std::string(words) + " (" + text() + ")";
    // Reached for encoding errors and for statuses that map to `other`, which has no words in the
    // table. keyringReasonOf finds no reason in such a text.
    return text();
}

// The words may stand anywhere in the text, so a description inside a longer message is still
// recognised. Table order decides between several matches: a later entry whose words contained
// "locked" would be taken for the first one.
std::optional<KeychainVault::KeychainError::Reason> KeychainVault::keyringReasonOf(std::string_view described) {
    for (const auto& [r, words] : kReasonWords)
        if (described.find(words) != std::string_view::npos) return r;
    return std::nullopt;
}

void KeychainVault::askAgain() { Keychain::askAgain(); }

bool KeychainVault::unlockPromptOpen() {
    // Isolated test storage keeps keys in memory: no keyring, no prompt.
    if (shell_storage::keychainInMemory()) return false;
    return Keychain::unlockPromptOpen();
}

bool KeychainVault::unlockPromptLeftOut() { return Keychain::promptLeftOut(); }

std::optional<KeychainVault::UnlockAnswer> KeychainVault::takeUnlockAnswer() {
    const auto status = Keychain::takeLeftOutAnswer();
    // No value means there is no answer to take. That differs from an UnlockAnswer without a
    // failure, which says the keyring was unlocked.
    if (!status) return std::nullopt;
    if (*status == ks::success) return UnlockAnswer{};
    return UnlockAnswer{KeychainError::unhandled(*status)};
}

void KeychainVault::setUnlockPromptListener(std::function<void()> listener) {
    Keychain::setPromptListener(std::move(listener));
}

std::string KeychainVault::label(std::string_view key) { return "Corvane - " + std::string(key); }

// An empty result means either that the key is absent or that its bytes are not UTF-8. A keyring
// failure is thrown instead, and DeviceIdentity::deviceId relies on that difference to avoid
// replacing an identifier it merely could not read.
std::optional<std::string> KeychainVault::read(const std::string& key) {
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        auto it = memory().keys.find(key);
        if (it == memory().keys.end()) return std::nullopt;
        return it->second;
    }
    migrateToSharedAccessGroupIfNeeded();
    std::vector<std::uint8_t> data;
    const std::int32_t status = Keychain::copyData(service, key, data);
    if (status == ks::itemNotFound) return std::nullopt;
    if (status != ks::success) throw KeychainError::unhandled(status);
    return asText(data);
}

void KeychainVault::write(const std::string& key, const std::string& value) {
    if (shell_storage::keychainInMemory()) {
        // The keyring path makes this check in writeKeyItem; repeating it here makes both stores
        // refuse the same values.
        if (!isUtf8(value)) throw KeychainError::encoding();
        std::lock_guard g(memory().lock);
        memory().keys[key] = value;
        return;
    }
    migrateToSharedAccessGroupIfNeeded();
    writeKeyItem(key, value);
}

void KeychainVault::remove(const std::string& key) {
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        memory().keys.erase(key);
        return;
    }
    migrateToSharedAccessGroupIfNeeded();
    const std::int32_t status = Keychain::remove(service, key);
    if (status != ks::success && status != ks::itemNotFound) throw KeychainError::unhandled(status);
}

std::vector<std::string> KeychainVault::list() {
    std::vector<std::string> out;
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        // The map is unordered, so callers cannot count on any order of the keys.
        for (const auto& [k, v] : memory().keys) out.push_back(k);
        return out;
    }
    migrateToSharedAccessGroupIfNeeded();
    std::vector<platform::KeychainFoundItem> items;
    const std::int32_t status = Keychain::search(std::string(service), false, items);
    if (status == ks::itemNotFound) return out;
    if (status != ks::success) throw KeychainError::unhandled(status);
    for (const auto& item : items) {
        // The account attribute holds the key, so an item without one has no name to list.
        if (item.account) out.push_back(*item.account);
    }
    return out;
}

std::future<std::optional<std::string>> KeychainVault::readOffMain(std::string key) {
    // The task owns its copy of the key, so the caller's string may go away before the read runs.
    return offMain([key = std::move(key)] { return read(key); });
}
std::future<void> KeychainVault::writeOffMain(std::string key, std::string value) {
    return offMain([key = std::move(key), value = std::move(value)] { write(key, value); });
}
std::future<void> KeychainVault::removeOffMain(std::string key) {
    return offMain([key = std::move(key)] { remove(key); });
}
std::future<std::vector<std::string>> KeychainVault::listOffMain() {
    return offMain([] { return list(); });
}

// Returns the bytes undecoded, so data that is not text can be stored and fetched here. Only the
// given scope is searched; readGenericPassword is the one that tries both.
std::optional<std::vector<std::uint8_t>> KeychainVault::readGenericPasswordData(const std::string& svc,
                                                                                 const std::string& account,
                                                                                 GenericPasswordScope scope) {
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        auto it = memory().generic.find({svc, account, scope});
        if (it == memory().generic.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::uint8_t> data;
    const std::int32_t status = Keychain::copyData(svc, account, data, keychainScope(scope));
    if (status == ks::itemNotFound) return std::nullopt;
    if (status != ks::success) throw KeychainError::unhandled(status);
    return data;
}

// The accessibility argument is unnamed and changes nothing in either store.
void KeychainVault::writeGenericPasswordData(const std::string& svc, const std::string& account,
                                             const std::vector<std::uint8_t>& data, GenericPasswordScope scope,
                                             GenericPasswordAccessibility) {
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        memory().generic[{svc, account, scope}] = data;
        return;
    }
    // Replaces by removing first, since an add can report a duplicate, which would count as a
    // failure below. itemNotFound is the normal answer on a first write.
    std::int32_t status = Keychain::remove(svc, account, keychainScope(scope));
    if (status != ks::success && status != ks::itemNotFound) throw KeychainError::unhandled(status);
    // The Secret Service insists on a label; the service name says what it is.
    status = Keychain::add(svc, account, svc, data, keychainScope(scope));
    if (status != ks::success) throw KeychainError::unhandled(status);
}

void KeychainVault::deleteGenericPassword(const std::string& svc, const std::string& account,
                                          GenericPasswordScope scope) {
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        memory().generic.erase({svc, account, scope});
        return;
    }
    const std::int32_t status = Keychain::remove(svc, account, keychainScope(scope));
    if (status != ks::success && status != ks::itemNotFound) throw KeychainError::unhandled(status);
}

std::optional<std::string> KeychainVault::readGenericPassword(const std::string& svc, const std::string& account) {
    if (shell_storage::keychainInMemory()) {
        // The maps are searched directly because readGenericPasswordData would lock the same mutex
        // again.
        std::lock_guard g(memory().lock);
        for (Scope scope : {Scope::sharedAccessGroup, Scope::defaultAccessGroup}) {
            auto it = memory().generic.find({svc, account, scope});
            if (it != memory().generic.end()) {
                // A value that is not text is passed over, so the default scope and then the key
                // map still get their turn.
                if (auto text = asText(it->second)) return text;
            }
        }
        // The last resort treats the service name as a key and ignores the account: asking for
        // service "corvane_device_id" finds that key's value under any account.
        auto it = memory().keys.find(svc);
        if (it != memory().keys.end()) return it->second;
        return std::nullopt;
    }
    // First the shared group, then the default one; an error of the first
    // read stands only when the second fails too.
    std::optional<KeychainError> firstError;
    try {
        if (auto data = readGenericPasswordData(svc, account, Scope::sharedAccessGroup)) {
            // Shared data that is not text falls through to the default group, just as a missing
            // item does.
            if (auto text = asText(*data)) return text;
        }
    } catch (const KeychainError& e) {
        firstError = e;
    }
    try {
        auto data = readGenericPasswordData(svc, account, Scope::defaultAccessGroup);
        // A missing default item ends the search with an empty result even if the shared read
        // failed. Only when both reads fail is an error thrown, and then it is the shared group's.
        if (!data) return std::nullopt;
        return asText(*data);
    } catch (const KeychainError& e) {
        if (firstError) throw *firstError;
        throw;
    }
}

std::vector<KeychainVault::GenericPasswordItem> KeychainVault::listGenericPasswords(
    const std::vector<std::string>& servicePrefixes) {
    std::vector<GenericPasswordItem> out;
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        for (const auto& [k, data] : memory().generic) {
            if (!startsWithAny(k.service, servicePrefixes)) continue;
            if (auto text = asText(data)) out.push_back({k.service, k.account, *text});
        }
        for (const auto& [key, value] : memory().keys) {
            // Key-based entries have no separate account, so the key is given as the service with
            // "default" as the account. They follow the generic entries.
            if (startsWithAny(key, servicePrefixes)) out.push_back({key, "default", value});
        }
        return out;
    }
    // Attributes first, secrets only for matching services: other programs'
    // secrets in the same keyring are never loaded.
    std::vector<platform::KeychainFoundItem> found;
    // No service is named because the search result is narrowed by prefix in the loop below.
    const std::int32_t status = Keychain::search(std::nullopt, false, found);
    if (status == ks::itemNotFound) return out;
    if (status != ks::success) throw KeychainError::unhandled(status);
    // Keyed by service, a newline and the account, so a pair found twice, as with one item in each
    // scope, is returned once. The map also sorts the result by that joined key.
    std::map<std::string, GenericPasswordItem> merged;
    std::optional<std::int32_t> firstError;
    for (const auto& item : found) {
        if (!item.account || !startsWithAny(item.service, servicePrefixes)) continue;
        std::vector<std::uint8_t> data;
        const std::int32_t s = Keychain::copyData(item.service, *item.account, data);
        if (s == ks::itemNotFound) continue;
        if (s != ks::success) {
            // One unreadable item must not hide the others, so the first error is kept and the
            // loop goes on.
            if (!firstError) firstError = s;
            continue;
        }
        if (auto text = asText(data)) {
            merged[item.service + "\n" + *item.account] = {item.service, *item.account, *text};
        }
    }
    for (auto& [k, v] : merged) out.push_back(std::move(v));
    // Partial success wins: if two of three matching items can be read, those two are returned and
    // the error is dropped. If the only match fails, its error is thrown, so an empty list is not
    // mistaken for an empty keyring.
    if (out.empty() && firstError) throw KeychainError::unhandled(*firstError);
    return out;
}

std::vector<std::pair<std::string, std::string>> KeychainVault::listGenericPasswordAccounts(
    const std::vector<std::string>& servicePrefixes) {
    // The set reduces an account present in both scopes to one pair and hands the pairs back
    // sorted by service, then account.
    std::set<std::pair<std::string, std::string>> found;
    if (shell_storage::keychainInMemory()) {
        std::lock_guard g(memory().lock);
        for (const auto& [k, data] : memory().generic)
            if (startsWithAny(k.service, servicePrefixes)) found.emplace(k.service, k.account);
    } else {
        std::vector<platform::KeychainFoundItem> items;
        const std::int32_t status = Keychain::search(std::nullopt, false, items);
        if (status != ks::success && status != ks::itemNotFound) throw KeychainError::unhandled(status);
        for (const auto& item : items)
            if (item.account && startsWithAny(item.service, servicePrefixes)) found.emplace(item.service, *item.account);
    }
    return {found.begin(), found.end()};
}

namespace {
// A one-time step: skipped for the in-memory store and once marked done;
// marked done when `step` says so. Never throws.
template <typename Step>
void runOnce(const char* doneKey, Step step) {
    try {
        // Comes before the marker is looked at, so an in-memory run neither performs the step nor
        // marks it done.
        if (shell_storage::keychainInMemory()) return;
        if (shell_storage::standardDefaultsBool(doneKey).value_or(false)) return;
        // Marked only after the step returns true; one that returns false or throws runs again at
        // the next call. No lock is held, so two threads may both run it before the mark is set,
        // and a step must bear repetition.
        if (step()) shell_storage::setStandardDefaultsBool(doneKey, true);
    } catch (...) {
    }
}
}  // namespace

// Called by the key-based operations themselves, so the step has to use Keychain directly. Going
// through list() or read() would enter this function again before the mark is set, and never end.
void KeychainVault::migrateToSharedAccessGroupIfNeeded() {
    runOnce(accessGroupMigratedKey, [] {
        // Every item of the service already lives in the one keyring that
        // plays the shared group, so nothing is copied. The step runs once
        // whatever its outcome: it runs at every key access until marked, so
        // a keyring that keeps failing would be searched and logged each time.
        std::vector<platform::KeychainFoundItem> items;
        const std::int32_t status = Keychain::search(std::string(service), false, items);
        if (status != ks::success && status != ks::itemNotFound) {
            keychainLog(platform::LogLevel::Error,
                        "keychain access-group migration failed: " + KeychainError::unhandled(status).text());
        }
        return true;
    });
}

void KeychainVault::migrateAccessibilityIfNeeded() {
    runOnce(accessibilityMigratedKey, [] {
        std::vector<platform::KeychainFoundItem> items;
        const std::int32_t status = Keychain::search(std::string(service), false, items);
        if (status != ks::success && status != ks::itemNotFound) {
            keychainLog(platform::LogLevel::Error,
                        "keychain accessibility migration list failed: " + std::to_string(status));
            // Leaves the step unmarked, so a later call tries again, unlike the access-group step,
            // which is marked done even after a failed search.
            return false;
        }
        // Secret Service items have no accessibility class; each one already
        // is what the migration would make it.
        long migrated = 0;
        for (const auto& item : items) {
            // Only items with an account are counted: three items, one of them without an account,
            // are logged as migrated=2.
            if (item.account) ++migrated;
        }
        keychainLog(platform::LogLevel::Info, "keychain accessibility migration: migrated=" +
                                                  std::to_string(migrated) + " failed=0");
        return true;
    });
}

std::future<void> KeychainVault::migrateToSharedAccessGroupIfNeededOffMain() {
    return offMain([] { migrateToSharedAccessGroupIfNeeded(); });
}
std::future<void> KeychainVault::migrateAccessibilityIfNeededOffMain() {
    return offMain([] { migrateAccessibilityIfNeeded(); });
}

// Checks neither the storage mode nor the encoding. Outside in-memory mode read() does not look at
// this map, so deviceId calls this only after it has found the mode on.
void KeychainVault::setInMemoryKey(const std::string& key, const std::string& value) {
    std::lock_guard g(memory().lock);
    memory().keys[key] = value;
}

// Both maps are emptied under one lock, so no other thread sees only one of them cleared. The
// keyring and the migration markers are not touched.
void KeychainVault::resetInMemoryStores() {
    std::lock_guard g(memory().lock);
    memory().keys.clear();
    memory().generic.clear();
}

}  // namespace corvane
