#pragma once
// The only keeper of secrets: key-based items of the service
// "dev.fennory.corvane" and generic passwords with explicit service/account.
// Isolated test storage keeps everything in process memory instead.
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/qt/keychain/secret_service_keychain.h"

namespace corvane {

namespace CorvaneKeychainAccessGroup {
inline constexpr std::string_view suffix = "dev.fennory.corvane.shared";
inline constexpr std::string_view fallback = "K7QX2ZR4PN.dev.fennory.corvane.shared";
// First entry equal to or ending in ".dev.fennory.corvane.shared", else the fallback.
std::string resolve(const std::vector<std::string>& entitledGroups);
// Linux processes carry no keychain entitlements, so this is the fallback.
std::string shared();
}  // namespace CorvaneKeychainAccessGroup

class KeychainVault {
public:
    static constexpr const char* service = "dev.fennory.corvane";

    class KeychainError : public std::runtime_error {
    public:
        enum class Kind { unhandled, encoding };
        static KeychainError unhandled(std::int32_t status);
        static KeychainError encoding();
        Kind kind() const { return kind_; }
        std::int32_t status() const { return status_; }  // 0 for encoding
        std::string text() const { return what(); }
        // What became of the keyring, as the person is told.
        enum class Reason {
            locked,        // locked, and the unlock was refused or failed
            noService,     // no Secret Service on this desktop
            notAnswering,  // the keyring did not answer in time
            waitingForUnlock,  // its unlock prompt is still open, waiting for the person
            stopped,       // the keyring service went away after it had answered
            other,
        };
        Reason reason() const;
        // The reason in a few fixed English words, then the text: "locked
        // (Keyring status -25308)". Stored with a failed refresh, and read
        // back by keyringReasonOf.
        std::string describe() const;
        bool operator==(const KeychainError& o) const { return kind_ == o.kind_ && status_ == o.status_; }

    private:
        KeychainError(Kind kind, std::int32_t status, const std::string& text)
            : std::runtime_error(text), kind_(kind), status_(status) {}
        Kind kind_;
        std::int32_t status_;
    };

    enum class GenericPasswordScope { sharedAccessGroup, defaultAccessGroup };
    enum class GenericPasswordAccessibility { whenUnlocked, afterFirstUnlockThisDeviceOnly };

    struct GenericPasswordItem {
        std::string service;
        std::string account;
        std::string value;
        bool operator==(const GenericPasswordItem&) const = default;
    };

    // "Corvane - " + key.
    static std::string label(std::string_view key);

    // Key-based family. All throw KeychainError.
    static std::optional<std::string> read(const std::string& key);
    // A secret that is not valid UTF-8 is refused with `encoding`.
    static void write(const std::string& key, const std::string& value);
    static void remove(const std::string& key);  // absent key: no error
    static std::vector<std::string> list();

    // The same on a worker thread; get() rethrows the operation's error.
    static std::future<std::optional<std::string>> readOffMain(std::string key);
    static std::future<void> writeOffMain(std::string key, std::string value);
    static std::future<void> removeOffMain(std::string key);
    static std::future<std::vector<std::string>> listOffMain();

    // Generic-password family; no migration runs for these. The two scopes
    // are separate items; one written without a scope belongs to the default.
    static std::optional<std::vector<std::uint8_t>> readGenericPasswordData(const std::string& service,
                                                                             const std::string& account,
                                                                             GenericPasswordScope scope);
    static void writeGenericPasswordData(const std::string& service, const std::string& account,
                                         const std::vector<std::uint8_t>& data, GenericPasswordScope scope,
                                         GenericPasswordAccessibility accessibility);
    static void deleteGenericPassword(const std::string& service, const std::string& account,
                                      GenericPasswordScope scope);
    static std::optional<std::string> readGenericPassword(const std::string& service, const std::string& account);
    static std::vector<GenericPasswordItem> listGenericPasswords(const std::vector<std::string>& servicePrefixes);
    // Service and account of every item whose service starts with a prefix,
    // whatever its secret holds (none is read). Throws KeychainError.
    static std::vector<std::pair<std::string, std::string>> listGenericPasswordAccounts(
        const std::vector<std::string>& servicePrefixes);

    // One-time upgrades; never throw, failures go to the "keychain" log.
    static void migrateToSharedAccessGroupIfNeeded();
    static std::future<void> migrateToSharedAccessGroupIfNeededOffMain();
    static void migrateAccessibilityIfNeeded();
    static std::future<void> migrateAccessibilityIfNeededOffMain();

    static constexpr const char* accessGroupMigratedKey = "corvane.keychain.accessGroupMigrated.v1";
    static constexpr const char* accessibilityMigratedKey = "corvane.keychain.migratedAfterFirstUnlock.v1";

    // The reason a text made by KeychainError::describe() names.
    static std::optional<KeychainError::Reason> keyringReasonOf(std::string_view described);

    // A refused unlock, or a keyring that did not answer, stands for later
    // calls until this: the person's next refresh, save or Retry asks again.
    static void askAgain();
    // Whether the keyring's unlock prompt is open, waiting for the person.
    static bool unlockPromptOpen();

    // The unlock prompt a call stopped waiting for at its limit, which stays
    // with the person: whether one is out, and the answer it got since,
    // given once. Neither waits on the keyring. No call reaches the keyring
    // under isolated test storage, so none is ever out there.
    static bool unlockPromptLeftOut();
    struct UnlockAnswer {
        std::optional<KeychainError> failure;  // none: unlocked
    };
    static std::optional<UnlockAnswer> takeUnlockAnswer();
    // Called on the thread of the call that asks each time a prompt opens
    // and each time that call stops waiting for it; empty: nobody is told.
    static void setUnlockPromptListener(std::function<void()> listener);
    // While one lives, calls on this thread never ask for an unlock (copies
    // kept in the background): a locked keyring fails at once.
    using NoUnlockPrompt = platform::SecretServiceKeychain::NoUnlockPrompt;

    // Used by the device identity: set a key in the process store (memory mode).
    static void setInMemoryKey(const std::string& key, const std::string& value);
    // Empties the process stores (memory mode only; tests start fresh with it).
    static void resetInMemoryStores();
};

}  // namespace corvane
