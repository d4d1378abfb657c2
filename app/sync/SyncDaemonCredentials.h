#pragma once
// Copies of the LAN daemon's certificate, key and pairing secret in the
// keychain: written back into the state folder before a start when files
// are missing or damaged (the damaged one kept aside), stored after every
// successful start, deleted by a reset.
// Called only on the controller's worker queue.

#include "platform/qt/user_defaults.h"
#include "shared/shell/KeychainVault.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sync {

// The keychain's generic passwords by service, account and scope. Reads
// answer none for a missing item; every other failure throws.
class SyncCredentialKeychain {
public:
    using Scope = KeychainVault::GenericPasswordScope;
    using Bytes = std::vector<std::uint8_t>;
    virtual ~SyncCredentialKeychain() = default;
    virtual std::optional<Bytes> read(const std::string& service, const std::string& account, Scope scope) = 0;
    // Replaces any item of that service, account and scope; readable while unlocked.
    virtual void write(const std::string& service, const std::string& account, const Bytes& data, Scope scope) = 0;
    virtual void remove(const std::string& service, const std::string& account, Scope scope) = 0;
};

// The application's keychain vault.
std::shared_ptr<SyncCredentialKeychain> makeVaultCredentialKeychain();

// A storage location as the storage context accepts it, or none when refused.
using StoragePathResolver = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
StoragePathResolver storageContextPathResolver();

class SyncDaemonCredentials {
public:
    static constexpr const char* certService = "corvane_syncd_cert";
    static constexpr const char* secretService = "corvane_syncd_secret";
    static constexpr const char* fingerprintService = "corvane_syncd_fp";
    static constexpr const char* account = "default";
    // Between the certificate and the key in the certificate item.
    static constexpr std::string_view separator = "\n---KEY---\n";
    static constexpr const char* migrationFlagKey = "corvane.syncd.keychain.accessGroupMigrated.v1";

    static constexpr const char* outsideRootFailure = "syncd credential path is outside the isolated storage root";

    // The storage context refused a credential file's location.
    struct CredentialHardeningError : std::runtime_error {
        enum class Kind { unsafeCredentialPath };
        CredentialHardeningError() : std::runtime_error("credential path is outside the isolated storage root") {}
        Kind kind = Kind::unsafeCredentialPath;
    };

    // `flags` holds the migration flag (the standard defaults suite).
    SyncDaemonCredentials(std::shared_ptr<SyncCredentialKeychain> keychain, StoragePathResolver resolve,
                          platform::UserDefaults flags);

    // "halvorin_syncd_cert" for "corvane_syncd_cert" and so on; none for any other service.
    static std::optional<std::string> legacyCredentialService(std::string_view service);

    // Moves the items from the default scope into the shared one, once; a
    // service whose copy does not read back equal is tried again next time.
    void migrateKeychainAccessGroupIfNeeded();
    // Keeps damaged files aside (unreadable, a folder or link that is not a
    // sound file, not PEM / base64), then writes missing ones back from the
    // keychain; the failure text, or none.
    std::optional<std::string> restoreCredentials(const std::filesystem::path& stateDirectory);
    // Stores the current files where the keychain's copy differs, without
    // asking for an unlock; a failed copy does not stop the daemon. The
    // services whose copy failed, with the error, for the log.
    std::vector<std::string> persistCredentials(const std::filesystem::path& stateDirectory);
    // Deletes every item a restore could read: both scopes, current and older
    // services. False when any delete failed.
    bool deleteStoredCredentials();

    // The shared scope, the default scope, then the older service in both; an
    // item found under the older service is copied to the current one.
    std::optional<SyncCredentialKeychain::Bytes> readCredentialItem(const std::string& service,
                                                                    const std::string& account);
    // Owner read and write only. Throws CredentialHardeningError or
    // std::filesystem::filesystem_error.
    void restrictToOwner(const std::filesystem::path& file);

private:
    std::optional<SyncCredentialKeychain::Bytes> tryRead(const std::string& service, const std::string& account,
                                                         SyncCredentialKeychain::Scope scope);
    void keepDamagedAside(const std::filesystem::path& file);
    // Writes one restored file and restricts it; the failure detail, or none.
    std::optional<std::string> writeRestored(const std::filesystem::path& file, std::string_view bytes);

    std::shared_ptr<SyncCredentialKeychain> keychain_;
    StoragePathResolver resolve_;
    platform::UserDefaults flags_;
};

}  // namespace corvane::sync
