/*
 * Keeps a copy of the sync daemon's certificate, key and pairing secret in the keychain and puts
 * it back when the files are missing or damaged. The certificate and key travel as one item joined
 * by a separator, the secret as another. Before a start the caller migrates the items to the
 * shared access group and then restores; after a successful start persistCredentials copies the
 * files the other way, and a reset deletes the copies. Paths go through the resolver, and texts
 * are checked for their form in both directions, so a damaged copy does not become a file and a
 * damaged file does not replace a stored item.
 */
#include "app/sync/SyncDaemonCredentials.h"

#include "platform/base/atomic_file.h"
#include "platform/base/base64.h"
#include "platform/base/kept_aside.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QUtf8StringView>

#include <array>
#include <system_error>

namespace corvane::sync {
namespace {

using Scope = SyncCredentialKeychain::Scope;
using Bytes = SyncCredentialKeychain::Bytes;
namespace fs = std::filesystem;

// Migration and deletion go through all three. Restoring and persisting name the certificate and
// secret services themselves and leave the fingerprint item alone.
constexpr std::array<const char*, 3> kServices = {SyncDaemonCredentials::certService,
                                                  SyncDaemonCredentials::secretService,
                                                  SyncDaemonCredentials::fingerprintService};
// The order is the search order of readCredentialItem: an item in the shared group wins over one
// in the default group.
constexpr std::array<Scope, 2> kScopes = {Scope::sharedAccessGroup, Scope::defaultAccessGroup};

class VaultCredentialKeychain final : public SyncCredentialKeychain {
public:
    std::optional<Bytes> read(const std::string& service, const std::string& account, Scope scope) override {
        return KeychainVault::readGenericPasswordData(service, account, scope);
    }
    void write(const std::string& service, const std::string& account, const Bytes& data, Scope scope) override {
        // Every item is written with the same accessibility, so migrated, restored and persisted
        // copies do not differ in it.
        KeychainVault::writeGenericPasswordData(service, account, data, scope,
                                                KeychainVault::GenericPasswordAccessibility::whenUnlocked);
    }
    void remove(const std::string& service, const std::string& account, Scope scope) override {
        KeychainVault::deleteGenericPassword(service, account, scope);
    }
};

std::optional<std::string> utf8Text(const Bytes& data) {
    const char* begin = reinterpret_cast<const char*>(data.data());
    // Bytes that are not UTF-8 give none, and restoreCredentials then goes on as if no pair were
    // stored.
    if (!QUtf8StringView(begin, static_cast<qsizetype>(data.size())).isValidUtf8()) return std::nullopt;
    return std::string(begin, data.size());
}

// The certificate and the key when the separator occurs exactly once.
std::optional<std::pair<std::string, std::string>> splitCertificateItem(const std::string& text) {
    const std::size_t at = text.find(SyncDaemonCredentials::separator);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t keyStart = at + SyncDaemonCredentials::separator.size();
    // A second separator would leave it open where the key starts. "A", separator, "B" gives the
    // pair A and B; with a further separator and "C" the item is refused.
    if (text.find(SyncDaemonCredentials::separator, keyStart) != std::string::npos) return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(keyStart)};
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

bool fileExists(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present.
    return fs::exists(fs::symlink_status(path, ec));
}

// Far above any certificate, key or secret the daemon writes.
constexpr std::size_t kMaximumCredentialBytes = 64 * 1024;

// Every "-----BEGIN <label>-----" block of `text` holds strict base64 up to
// its "-----END <label>-----", and a block of a wanted label is there.
bool holdsPemBlock(std::string_view text, bool (*wanted)(std::string_view label)) {
    // Text outside the blocks is ignored, but one broken block fails the whole text, even after a
    // sound wanted one.
    bool found = false;
    std::size_t at = 0;
    for (;;) {
        const std::size_t begin = text.find("-----BEGIN ", at);
        if (begin == std::string_view::npos) return found;
        // 11 is the length of "-----BEGIN ", and the 5 used below that of the closing dashes. For
        // a CERTIFICATE block at 0 the label runs from 11 to 22 and the body starts at 27.
        const std::size_t labelStart = begin + 11;
        const std::size_t labelEnd = text.find("-----", labelStart);
        if (labelEnd == std::string_view::npos) return false;
        const std::string_view label = text.substr(labelStart, labelEnd - labelStart);
        const std::string end = "-----END " + std::string(label) + "-----";
        const std::size_t endAt = text.find(end, labelEnd + 5);
        if (endAt == std::string_view::npos) return false;
        std::string body;
        for (char c : text.substr(labelEnd + 5, endAt - labelEnd - 5))
            if (c != '\n' && c != '\r') body += c;
        // Only line breaks were taken out, so a space or a header line inside the block makes the
        // strict decoding fail.
        const auto decoded = platform::base64DecodeStrict(body);
        if (!decoded || decoded->empty()) return false;
        if (wanted(label)) found = true;
        // Continues behind the END line, so each pass moves forward and the loop ends.
        at = endAt + end.size();
    }
}

bool isCertificateLabel(std::string_view label) { return label == "CERTIFICATE"; }
// Matching the ending accepts "PRIVATE KEY" as well as "RSA PRIVATE KEY" and "EC PRIVATE KEY".
bool isKeyLabel(std::string_view label) { return label.ends_with("PRIVATE KEY"); }

// Lets a secret file end in a line break, which the strict base64 decoding would otherwise refuse.
std::string_view trimmedSecret(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Why a credential file that is there cannot be what the daemon needs;
// none when it can. The daemon's own checks on start are the same in kind.
// What is wrong with a credential's text for the file `name`; none when sound.
std::optional<std::string> credentialTextProblem(const std::string& text, const std::string& name) {
    // Matters for text from the keychain, which has passed no file size limit: 65536 bytes are
    // accepted, 65537 are not.
    if (text.size() > kMaximumCredentialBytes) return std::string("too large");
    if (name == "cert.pem") {
        if (!holdsPemBlock(text, isCertificateLabel)) return std::string("not a PEM certificate");
    } else if (name == "key.pem") {
        if (!holdsPemBlock(text, isKeyLabel)) return std::string("not a PEM private key");
    } else {
        // Reached for any name but the two PEM files, so a new credential file needs its own
        // branch above.
        const auto secret = platform::base64DecodeStrict(trimmedSecret(text));
        if (!secret || secret->empty()) return std::string("not a base64 pairing secret");
    }
    return std::nullopt;
}

std::optional<std::string> credentialProblem(const fs::path& file, const std::string& name) {
    const auto read = platform::readFile(file, kMaximumCredentialBytes);
    // A file that cannot be read, or is over the limit, is a problem like bad contents, and
    // keepDamagedAside treats it the same way.
    if (!read) return platform::problemText(read.error());
    return credentialTextProblem(read.value(), name);
}

}  // namespace

std::shared_ptr<SyncCredentialKeychain> makeVaultCredentialKeychain() {
    return std::make_shared<VaultCredentialKeychain>();
}

StoragePathResolver storageContextPathResolver() {
    return [](const fs::path& path) -> std::optional<fs::path> {
        try {
            // The entry itself, as in production: a link at a credential's place is never followed.
            return CorvaneStorageContext::current().validatedEntryURLForIO(path);
        } catch (const CorvaneStorageContext::ResolutionError&) {
            return std::nullopt;
        }
    };
}

SyncDaemonCredentials::SyncDaemonCredentials(std::shared_ptr<SyncCredentialKeychain> keychain,
                                             StoragePathResolver resolve, platform::UserDefaults flags)
    : keychain_(std::move(keychain)), resolve_(std::move(resolve)), flags_(std::move(flags)) {}

std::optional<std::string> SyncDaemonCredentials::legacyCredentialService(std::string_view service) {
    // Each entry of kServices needs a line here: deleteStoredCredentials dereferences the result
    // without testing it.
    if (service == certService) return std::string("halvorin_syncd_cert");
    if (service == secretService) return std::string("halvorin_syncd_secret");
    if (service == fingerprintService) return std::string("halvorin_syncd_fp");
    return std::nullopt;
}

void SyncDaemonCredentials::migrateKeychainAccessGroupIfNeeded() {
    // Once the flag is set, later starts do not touch the keychain here.
    if (flags_.boolValue(migrationFlagKey, false)) return;
    bool incomplete = false;
    for (const char* service : kServices) {
        const auto stored = tryRead(service, account, Scope::defaultAccessGroup);
        if (!stored) continue;
        try {
            keychain_->write(service, account, *stored, Scope::sharedAccessGroup);
            // The copy is read back and compared before the original is removed, so a write that
            // did not take cannot lose the only item.
            const auto copied = keychain_->read(service, account, Scope::sharedAccessGroup);
            if (!copied || *copied != *stored) {
                incomplete = true;
                continue;
            }
            keychain_->remove(service, account, Scope::defaultAccessGroup);
        } catch (...) {
            incomplete = true;
        }
    }
    // One incomplete item leaves the flag unset and the next start goes through all services
    // again. Those already moved have no item left in the default group and are skipped.
    if (!incomplete) flags_.setBool(migrationFlagKey, true);
}

std::optional<Bytes> SyncDaemonCredentials::tryRead(const std::string& service, const std::string& acct,
                                                    Scope scope) {
    try {
        return keychain_->read(service, acct, scope);
    } catch (...) {
        return std::nullopt;  // a failed read counts as no item
    }
}

std::optional<Bytes> SyncDaemonCredentials::readCredentialItem(const std::string& service, const std::string& acct) {
    // Up to four lookups: the current name in both groups, then the legacy name in both. The first
    // hit is returned.
    for (Scope scope : kScopes) {
        if (auto found = tryRead(service, acct, scope)) return found;
    }
    const auto legacy = legacyCredentialService(service);
    if (!legacy) return std::nullopt;
    for (Scope scope : kScopes) {
        if (auto found = tryRead(*legacy, acct, scope)) {
            try {
                // Stored under the current name, so the next search ends at its first lookup. If
                // the write fails the item found is still returned, and the legacy item stays
                // where it was.
                keychain_->write(service, acct, *found, Scope::sharedAccessGroup);
            } catch (...) {
            }
            return found;
        }
    }
    return std::nullopt;
}

void SyncDaemonCredentials::restrictToOwner(const fs::path& file) {
    const auto resolved = resolve_(file);
    if (!resolved) throw CredentialHardeningError();
    // Replaces the whole mode, leaving exactly read and write for the owner (0600), whatever was
    // set before.
    fs::permissions(*resolved, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

std::optional<std::string> SyncDaemonCredentials::writeRestored(const fs::path& file, std::string_view bytes) {
    // The temporary file is created 0600, so the bytes are never readable by others.
    const auto written = platform::writeFileAtomically(file, bytes, platform::kPrivateFileMode);
    if (!written) return written.error().message;
    // Both kinds of exception from restrictToOwner become text here, so restoreCredentials can
    // report them the way it reports a failed write.
    try {
        restrictToOwner(file);
    } catch (const CredentialHardeningError& e) {
        return std::string(e.what());
    } catch (const fs::filesystem_error& e) {
        return e.code().message() + ": " + file.string();
    }
    return std::nullopt;
}

std::optional<std::string> SyncDaemonCredentials::restoreCredentials(const fs::path& stateDirectory) {
    const fs::path certFile = stateDirectory / "cert.pem";
    const fs::path keyFile = stateDirectory / "key.pem";
    const fs::path secretFile = stateDirectory / "shared_secret.txt";
    const auto cert = resolve_(certFile);
    const auto key = resolve_(keyFile);
    const auto secret = resolve_(secretFile);
    // All three paths must be accepted before a file is touched; one refusal ends the restore with
    // nothing moved or written.
    if (!cert || !key || !secret) return std::string(outsideRootFailure);
    // A damaged file counts as missing: it is kept aside, and the copy in
    // the keychain (or, without one, a fresh one from the daemon) replaces it.
    keepDamagedAside(stateDirectory / "cert.pem");
    keepDamagedAside(stateDirectory / "key.pem");
    keepDamagedAside(stateDirectory / "shared_secret.txt");
    // Looked up after the damaged files were put aside, so that those count as missing below.
    const bool certExists = fileExists(*cert);
    const bool keyExists = fileExists(*key);
    const bool secretExists = fileExists(*secret);

    // With either half missing the stored pair is written back, but only
    // over the certificate it belongs to: a lone key.pem loss must not make
    // the daemon mint a new identity that breaks every pinned phone.
    if (!certExists || !keyExists) {
        const auto item = readCredentialItem(certService, account);
        const auto text = item ? utf8Text(*item) : std::nullopt;
        auto pair = text ? splitCertificateItem(*text) : std::nullopt;
        // A keyring copy that is no sound pair would be put aside again at
        // every start: the daemon makes a new identity instead.
        if (pair && (credentialTextProblem(pair->first, "cert.pem") || credentialTextProblem(pair->second, "key.pem")))
            pair.reset();
        // With cert.pem missing the stored pair may be written as it is. With cert.pem present its
        // bytes must equal the stored certificate, otherwise the stored key would be put beside a
        // certificate it does not match.
        bool belongs = pair.has_value();
        if (pair && certExists) {
            const auto onDisk = platform::readFile(*cert);
            belongs = onDisk.ok() && onDisk.value() == pair->first;
        }
        if (belongs) {
            // Resolved again for the write, because files may have been put aside since the first
            // check.
            const auto certAgain = resolve_(certFile);
            const auto keyAgain = resolve_(keyFile);
            if (!certAgain || !keyAgain) {
                return "syncd Keychain restore failed: credential path is outside the isolated storage root";
            }
            // The certificate goes first. If the key's write then fails, the next start finds a
            // cert.pem equal to the stored one and a missing key.pem, and can finish the pair.
            if (!certExists) {
                if (auto failure = writeRestored(*certAgain, pair->first)) {
                    return "syncd Keychain restore failed: " + *failure;
                }
            }
            // Written even when a key.pem is there: with only the certificate lost, both halves
            // must come from the same stored pair.
            if (auto failure = writeRestored(*keyAgain, pair->second)) {
                return "syncd Keychain restore failed: " + *failure;
            }
        }
    }

    // Separate from the pair above: the secret can be restored when the certificate could not be
    // matched, and the other way round.
    if (!secretExists) {
        const auto stored = readCredentialItem(secretService, account);
        const auto storedText = stored ? std::string(stored->begin(), stored->end()) : std::string();
        if (stored && !credentialTextProblem(storedText, "shared_secret.txt")) {
            const auto secretAgain = resolve_(secretFile);
            if (!secretAgain) {
                return "syncd secret restore failed: credential path is outside the isolated storage root";
            }
            // The stored bytes are written unchanged, surrounding white space included; only the
            // check above trims.
            const std::string_view bytes(reinterpret_cast<const char*>(stored->data()), stored->size());
            if (auto failure = writeRestored(*secretAgain, bytes)) return "syncd secret restore failed: " + *failure;
        }
    }
    // Also the result when nothing was stored for a missing file. That is no failure, and the
    // daemon makes a new one.
    return std::nullopt;
}

void SyncDaemonCredentials::keepDamagedAside(const fs::path& file) {
    const auto resolved = resolve_(file);
    if (!resolved || !fileExists(*resolved)) return;
    // The file's name selects the check, so a credential has to be passed under its real name.
    const auto problem = credentialProblem(*resolved, file.filename().string());
    if (!problem) return;
    keepStoredFileAside(stored_file_store::daemonCredential, file, *problem,
                        "restored from the keyring copy, or made anew without one", "syncd");
}

std::vector<std::string> SyncDaemonCredentials::persistCredentials(const fs::path& stateDirectory) {
    // A copy, after every start: never worth an unlock prompt of its own, and
    // the controller's queue (Refresh PIN, a reset) waits behind it.
    const KeychainVault::NoUnlockPrompt quiet;
    // One entry for each item that could not be stored, starting with its service name. A failure
    // does not keep the next item from being tried.
    std::vector<std::string> failed;
    auto store = [&](const char* service, const Bytes& data) {
        try {
            // Rewritten only when it changed: most starts find the same files.
            if (keychain_->read(service, account, Scope::sharedAccessGroup) == data) return;
            // Reached for a missing item too, since an empty optional never equals the data. If
            // the read above throws, nothing is written and the item is listed as failed.
            keychain_->write(service, account, data, Scope::sharedAccessGroup);
        } catch (const std::exception& e) {
            failed.push_back(std::string(service) + ": " + e.what());
        } catch (...) {
            failed.push_back(service);
        }
    };
    const auto cert = resolve_(stateDirectory / "cert.pem");
    const auto key = resolve_(stateDirectory / "key.pem");
    // The two files form one item, so without either of them nothing is stored and the earlier
    // copy stays.
    if (cert && key) {
        const auto certBytes = platform::readFile(*cert, kMaximumCredentialBytes);
        const auto keyBytes = platform::readFile(*key, kMaximumCredentialBytes);
        // Only sound files replace the keychain's copy.
        if (certBytes.ok() && keyBytes.ok() && !credentialProblem(*cert, "cert.pem") &&
            !credentialProblem(*key, "key.pem")) {
            // splitCertificateItem takes this apart again at the separator when the pair is
            // restored.
            store(certService, bytesOf(certBytes.value() + std::string(separator) + keyBytes.value()));
        }
    }
    // Handled apart from the pair, so an unsound certificate does not keep the secret from being
    // copied.
    if (const auto secret = resolve_(stateDirectory / "shared_secret.txt")) {
        const auto secretBytes = platform::readFile(*secret, kMaximumCredentialBytes);
        if (secretBytes.ok() && !credentialProblem(*secret, "shared_secret.txt"))
            store(secretService, bytesOf(secretBytes.value()));
    }
    return failed;
}

bool SyncDaemonCredentials::deleteStoredCredentials() {
    bool allDeleted = true;
    for (const char* service : kServices) {
        // Three services under two names in two groups make twelve removals. The legacy names are
        // included because readCredentialItem falls back to them and would bring the old
        // credentials back. A failed removal is noted and the rest still run.
        for (const std::string& name : {std::string(service), *legacyCredentialService(service)}) {
            for (Scope scope : kScopes) {
                try {
                    keychain_->remove(name, account, scope);
                } catch (...) {
                    allDeleted = false;
                }
            }
        }
    }
    return allDeleted;
}

}  // namespace corvane::sync
