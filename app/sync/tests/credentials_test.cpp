// The daemon's credentials in the keychain, against the vault's in-memory
// store of isolated test storage and real files.

#include "app/sync/SyncDaemonCredentials.h"
#include "app/sync/tests/sync_test_support.h"
#include "platform/base/base64.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <map>

namespace corvane::sync {
namespace {

namespace fs = std::filesystem;
using Scope = SyncCredentialKeychain::Scope;
using Bytes = SyncCredentialKeychain::Bytes;
using testing::fileMode;
using testing::readText;
using testing::writeText;
constexpr Scope kShared = Scope::sharedAccessGroup;
constexpr Scope kDefault = Scope::defaultAccessGroup;

// Takes its length from the view, so zero bytes inside the text would be kept.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Files of the forms the daemon writes (the PEM bodies need not be real keys).
std::string pem(const std::string& label, std::string_view body) {
    // The body is encoded so that the file has the shape of real PEM: "CERT" becomes "Q0VSVA=="
    // between the two marker lines. A plain-text body would fail the soundness check a restore
    // makes.
    return "-----BEGIN " + label + "-----\n" +
           platform::base64Encode(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()) + "\n-----END " +
           label + "-----\n";
}
const std::string kCert = pem("CERTIFICATE", "CERT");
const std::string kOtherCert = pem("CERTIFICATE", "OTHER CERT");
const std::string kKey = pem("PRIVATE KEY", "KEY");
const std::string kOrphanKey = pem("PRIVATE KEY", "ORPHAN KEY");
// kCert already ends in a newline and the separator brings its own, so the item has an empty line
// before the marker. A split must take away exactly the separator, or the restored cert.pem would
// differ from kCert by a newline.
const std::string kPair = kCert + "\n---KEY---\n" + kKey;
const std::string kSecret = "czNjcmV0";       // "s3cret"
const std::string kNewerSecret = "bmV3ZXI=";  // "newer"

// The vault, with a way to alter what a read answers and a record of writes.
class ProbeKeychain : public SyncCredentialKeychain {
public:
    std::optional<Bytes> read(const std::string& service, const std::string& account, Scope scope) override {
        auto found = inner_->read(service, account, scope);
        // The hook changes the answer on its way out and not what is stored, so clearing the hook
        // brings the true value back.
        if (alterRead) alterRead(service, scope, found);
        return found;
    }
    void write(const std::string& service, const std::string& account, const Bytes& data, Scope scope) override {
        // Noted as service and scope, such as "corvane_syncd_secret@shared", in the order of the
        // writes. Removals are not recorded; tests look for those with stored().
        writes.push_back(service + (scope == kShared ? "@shared" : "@default"));
        inner_->write(service, account, data, scope);
    }
    void remove(const std::string& service, const std::string& account, Scope scope) override {
        inner_->remove(service, account, scope);
    }

    std::function<void(const std::string& service, Scope scope, std::optional<Bytes>& found)> alterRead;
    std::vector<std::string> writes;

private:
    std::shared_ptr<SyncCredentialKeychain> inner_ = makeVaultCredentialKeychain();
};

class SyncCredentialsTest : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // Checked before the first reset or write. A failed ASSERT in SetUp keeps the test body
        // from running, so these tests cannot touch a user's real keyring.
        ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(), CorvaneStorageContext::KeychainBackend::inMemory);
        KeychainVault::resetInMemoryStores();
        flags_.remove(SyncDaemonCredentials::migrationFlagKey);
        dir_ = makeTempDir("syncd");
    }

    // Plants through the probe and then empties its record, so what writes holds later comes from
    // the code under test. The record of earlier writes goes as well.
    void plant(const std::string& service, Scope scope, std::string_view text) {
        keychain_->write(service, "default", bytes(text), scope);
        keychain_->writes.clear();
    }
    // Asks the vault directly and not the probe, so it shows what is really stored even while
    // alterRead is changing answers.
    std::optional<std::string> stored(const std::string& service, Scope scope) {
        auto found = KeychainVault::readGenericPasswordData(service, "default", scope);
        if (!found) return std::nullopt;
        return std::string(found->begin(), found->end());
    }

    platform::UserDefaults flags_ = CorvaneStorageContext::current().standardDefaults();
    std::shared_ptr<ProbeKeychain> keychain_ = std::make_shared<ProbeKeychain>();
    // Built from keychain_ and flags_, and members are initialised in the order they are declared,
    // so both must stay above this line.
    SyncDaemonCredentials credentials_{keychain_, storageContextPathResolver(), flags_};
    fs::path dir_;
};

TEST_F(SyncCredentialsTest, MissingFilesComeBackAsOwnerOnlyFiles) {
    // The return value is a failure text. std::nullopt means that nothing failed, not that
    // something was restored.
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_TRUE(fs::is_empty(dir_)) << "nothing stored, nothing written";

    plant("corvane_syncd_cert", kShared, kPair);
    plant("corvane_syncd_secret", kShared, kSecret);
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_EQ(readText(dir_ / "cert.pem"), kCert);
    EXPECT_EQ(readText(dir_ / "key.pem"), kKey);
    EXPECT_EQ(readText(dir_ / "shared_secret.txt"), kSecret);
    for (const char* file : {"cert.pem", "key.pem", "shared_secret.txt"}) EXPECT_EQ(fileMode(dir_ / file), 0600u) << file;
    // Present files are left alone.
    writeText(dir_ / "shared_secret.txt", kNewerSecret);
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_EQ(readText(dir_ / "shared_secret.txt"), kNewerSecret);
}

// The keyring holds a second copy of each credential: each way a disk or an
// editor leaves one of the three files, the file is kept as it was, named
// in the journal once, and written back from the keyring, while the other
// two are left as they are. A keyring copy that is no sound credential is
// not written.
TEST_F(SyncCredentialsTest, EveryDamagedCredentialFileIsKeptAsIsAndRestoredFromTheKeyring) {
    // 32 random bytes, as the daemon makes it: a cut shows in its padding.
    const std::string secret = "q89iDbKLfIAisw2TNVU5bSxX0pM1MwmPa33wTfGIcPW=";
    plant("corvane_syncd_cert", kShared, kPair);
    plant("corvane_syncd_secret", kShared, secret);
    const std::map<std::string, std::string> sound = {
        {"cert.pem", kCert}, {"key.pem", kKey}, {"shared_secret.txt", secret}};
    const fs::path notes = testDirectory() / "notes.txt";
    for (const auto& [name, bytes] : sound) {
        for (const corvane::testing::DamageForm form : corvane::testing::kAllDamageForms) {
            SCOPED_TRACE(name + ", " + corvane::testing::toString(form));
            // All three files start sound in each round, so a change in the two undamaged ones can
            // only come from this round's restore.
            for (const auto& [each, text] : sound) writeText(dir_ / each, text);
            const fs::path file = dir_ / name;
            // Copies kept in the round before are cleared, or they could be taken for this round's
            // copy.
            for (const auto& copy : corvane::testing::keptAsideCopiesOf(file)) fs::remove_all(copy);
            const auto damage = corvane::testing::damageFile(file, form, bytes, notes);
            // Capturing starts after the damage is done, so the entries are those of the restore
            // and can be checked for naming the file once.
            platform::ScopedLogCapture capture;
            {
                corvane::testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
                EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
            }
            for (const auto& [each, text] : sound) EXPECT_EQ(readText(dir_ / each), text) << each;
            EXPECT_EQ(fileMode(file), 0600u);
            const auto copy = corvane::testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
            ASSERT_TRUE(copy);
            // Not every round leaves this second file behind. Where there is one, a restore must
            // not have written through to it.
            if (fs::exists(notes)) { EXPECT_EQ(readText(notes), corvane::testing::kOtherFileBytes); }
        }
    }

    // A keyring copy that is no sound pair or secret is not written back.
    for (const auto& copy : fs::directory_iterator(dir_)) fs::remove_all(copy.path());
    // This item splits into two halves as it should, but neither half is PEM, so the check of the
    // contents has to stop it.
    plant("corvane_syncd_cert", kShared, "CERT\n---KEY---\nKEY");
    plant("corvane_syncd_secret", kShared, "not base64!");
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(SyncCredentialsTest, CertificateItemsThatDoNotSplitInTwoRestoreNothing) {
    // Two markers give three parts, no marker gives one, and the byte 0xff is not valid UTF-8.
    // None of them counts as a failure to report: the restore returns no text and writes no file.
    const std::string cases[] = {"CERT\n---KEY---\nKEY\n---KEY---\nMORE", "CERT and KEY", std::string("\xff\n---KEY---\nK")};
    for (const auto& item : cases) {
        plant("corvane_syncd_cert", kShared, item);
        EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
        EXPECT_TRUE(fs::is_empty(dir_)) << item;
    }
}

// A lost half of the pair comes back only over the certificate it belongs
// to; otherwise the daemon makes a new identity.
TEST_F(SyncCredentialsTest, AHalfLostPairComesBackOverItsOwnCertificate) {
    plant("corvane_syncd_cert", kShared, kPair);

    // The certificate on disk equals the one in the stored pair, so the missing key can be put
    // beside it.
    writeText(dir_ / "cert.pem", kCert);
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_EQ(readText(dir_ / "key.pem"), kKey);

    fs::remove(dir_ / "key.pem");
    // The stored key belongs to another certificate than the one on disk. Writing it would leave
    // two halves that do not match, so key.pem stays missing and the certificate is not replaced.
    writeText(dir_ / "cert.pem", kOtherCert);
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_FALSE(fs::exists(dir_ / "key.pem"));

    fs::remove(dir_ / "cert.pem");
    // With the certificate gone there is nothing to match the lone key against, so the whole
    // stored pair is written and the orphan key is replaced along with it.
    writeText(dir_ / "key.pem", kOrphanKey);
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_EQ(readText(dir_ / "cert.pem"), kCert);
    EXPECT_EQ(readText(dir_ / "key.pem"), kKey);
}

TEST_F(SyncCredentialsTest, ItemsAreReadSharedFirstThenDefaultThenUnderTheOlderService) {
    const std::string oldCert = pem("CERTIFICATE", "OLD");
    const std::string oldPair = oldCert + "\n---KEY---\n" + pem("PRIVATE KEY", "OLDKEY");
    // The pair sits in the last place that is looked at: the older service in the default scope.
    // Finding it there also stores a copy under the current name in the shared scope, where the
    // next read looks first.
    plant("halvorin_syncd_cert", kDefault, oldPair);
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_EQ(readText(dir_ / "cert.pem"), oldCert);
    EXPECT_EQ(stored("corvane_syncd_cert", kShared), oldPair) << "copied forward";
    EXPECT_EQ(stored("halvorin_syncd_cert", kDefault), oldPair) << "the older item stays";

    plant("corvane_syncd_secret", kDefault, "from-default");
    EXPECT_EQ(credentials_.readCredentialItem("corvane_syncd_secret", "default"), bytes("from-default"));
    // The default item is still there; the shared one is now found before it.
    plant("corvane_syncd_secret", kShared, "from-shared");
    EXPECT_EQ(credentials_.readCredentialItem("corvane_syncd_secret", "default"), bytes("from-shared"));
    // The older name swaps the "corvane_" prefix for "halvorin_". A name without that prefix has
    // no older form.
    EXPECT_EQ(SyncDaemonCredentials::legacyCredentialService("corvane_syncd_fp"), "halvorin_syncd_fp");
    EXPECT_EQ(SyncDaemonCredentials::legacyCredentialService("other"), std::nullopt);
}

TEST_F(SyncCredentialsTest, LocationsOutsideTheSessionAreRefused) {
    // Lies beside the test's own directory and not in it. The session identifier keeps the names
    // of separate sessions apart.
    const fs::path outside = fs::temp_directory_path() / ("corvane-outside-" + corvane::testing::sessionIdentifier());
    fs::create_directories(outside);
    // All three files exist, so a refusal below is due to the place and not to a missing file.
    writeText(outside / "cert.pem", "CERT");
    writeText(outside / "key.pem", "KEY");
    writeText(outside / "shared_secret.txt", "s");
    // The three entry points refuse in their own ways: a restore returns the reason, storing
    // writes nothing to the keychain, and restrictToOwner throws.
    EXPECT_EQ(credentials_.restoreCredentials(outside), "syncd credential path is outside the isolated storage root");
    credentials_.persistCredentials(outside);
    EXPECT_TRUE(keychain_->writes.empty());
    EXPECT_THROW(credentials_.restrictToOwner(outside / "cert.pem"), SyncDaemonCredentials::CredentialHardeningError);
    // This directory is outside the test's storage, so the test removes it itself. The checks
    // above are EXPECTs, so a failed one still lets this line run.
    fs::remove_all(outside);
}

TEST_F(SyncCredentialsTest, AFailedWriteIsReported) {
    // The parent directory is not created, so writing a file into it has to fail.
    const fs::path missing = dir_ / "not-created";
    plant("corvane_syncd_secret", kShared, kSecret);
    const auto secretFailure = credentials_.restoreCredentials(missing);
    ASSERT_TRUE(secretFailure);
    EXPECT_EQ(secretFailure->rfind("syncd secret restore failed: ", 0), 0u) << *secretFailure;

    // The secret is still stored and would still fail, yet the text returned is now the
    // certificate's: when both fail, that is the failure reported.
    plant("corvane_syncd_cert", kShared, kPair);
    const auto certFailure = credentials_.restoreCredentials(missing);
    ASSERT_TRUE(certFailure);
    EXPECT_EQ(certFailure->rfind("syncd Keychain restore failed: ", 0), 0u) << *certFailure;
}

TEST_F(SyncCredentialsTest, StoreWritesThePairAndTheSecretToTheSharedScope) {
    writeText(dir_ / "cert.pem", kCert);
    writeText(dir_ / "shared_secret.txt", kSecret);
    credentials_.persistCredentials(dir_);
    // A certificate without its key is not stored, as a later restore could make no use of half a
    // pair. The secret does not wait for it.
    EXPECT_EQ(keychain_->writes, std::vector<std::string>{"corvane_syncd_secret@shared"}) << "no key, no pair";
    writeText(dir_ / "key.pem", kKey);
    credentials_.persistCredentials(dir_);
    EXPECT_EQ(stored("corvane_syncd_cert", kShared), kPair);
    EXPECT_EQ(stored("corvane_syncd_secret", kShared), kSecret);
    // The next starts find the same files: the keyring is not written again,
    // only what changed is.
    keychain_->writes.clear();
    credentials_.persistCredentials(dir_);
    EXPECT_TRUE(keychain_->writes.empty());
    writeText(dir_ / "shared_secret.txt", "c2Uzn79kAAJsR9OdzP==");
    credentials_.persistCredentials(dir_);
    // The pair is unchanged, so the record holds the secret alone: each item is compared for
    // itself before it is written.
    EXPECT_EQ(keychain_->writes, std::vector<std::string>{"corvane_syncd_secret@shared"});
}

TEST_F(SyncCredentialsTest, MigrationMovesDefaultItemsToTheSharedScopeOnce) {
    plant("corvane_syncd_cert", kDefault, "C");
    plant("corvane_syncd_secret", kDefault, "S");
    plant("corvane_syncd_fp", kDefault, "F");
    // Copies each item to the shared scope and removes the one in the default scope, so that
    // afterwards a single copy exists.
    credentials_.migrateKeychainAccessGroupIfNeeded();
    for (const auto& [service, value] : {std::pair{"corvane_syncd_cert", "C"}, {"corvane_syncd_secret", "S"},
                                         {"corvane_syncd_fp", "F"}}) {
        EXPECT_EQ(stored(service, kShared), value);
        EXPECT_EQ(stored(service, kDefault), std::nullopt);
    }
    EXPECT_EQ(flags_.boolValue(SyncDaemonCredentials::migrationFlagKey), true);
    // An item that turns up in the default scope after the flag is set is left there. plant() has
    // emptied the record, so a write by the second call would show.
    plant("corvane_syncd_cert", kDefault, "C2");
    credentials_.migrateKeychainAccessGroupIfNeeded();
    EXPECT_TRUE(keychain_->writes.empty()) << "done once";
}

TEST_F(SyncCredentialsTest, AMigrationReadBackThatDiffersIsRetriedForThatServiceAlone) {
    plant("corvane_syncd_cert", kDefault, "C");
    plant("corvane_syncd_secret", kDefault, "S");
    // Makes the copy of the secret read back one byte longer than it was written. The test for
    // found leaves a missing item missing, so the hook cannot invent one.
    keychain_->alterRead = [](const std::string& service, Scope scope, std::optional<Bytes>& found) {
        if (service == "corvane_syncd_secret" && scope == kShared && found) found->push_back('!');
    };
    credentials_.migrateKeychainAccessGroupIfNeeded();
    // The flag covers all the services together, so one failed copy leaves it unset and the next
    // call tries again. The original is removed only after its copy has read back equal, so the
    // secret is not lost in between.
    EXPECT_EQ(flags_.boolValue(SyncDaemonCredentials::migrationFlagKey), std::nullopt);
    EXPECT_EQ(stored("corvane_syncd_secret", kDefault), "S") << "kept where it was";
    EXPECT_EQ(stored("corvane_syncd_cert", kDefault), std::nullopt);

    keychain_->alterRead = nullptr;
    keychain_->writes.clear();
    credentials_.migrateKeychainAccessGroupIfNeeded();
    // The certificate has already left the default scope, so the second pass has the secret alone
    // to write, and can then set the flag.
    EXPECT_EQ(keychain_->writes, std::vector<std::string>{"corvane_syncd_secret@shared"});
    EXPECT_EQ(stored("corvane_syncd_secret", kDefault), std::nullopt);
    EXPECT_EQ(flags_.boolValue(SyncDaemonCredentials::migrationFlagKey), true);
}

// A reset must not leave anything a later restore could bring back.
TEST_F(SyncCredentialsTest, DeleteForgetsEveryVariantARestoreReads) {
    // Three services under two names in two scopes make twelve items.
    for (const char* service : {"corvane_syncd_cert", "halvorin_syncd_cert", "corvane_syncd_secret",
                                "halvorin_syncd_secret", "corvane_syncd_fp", "halvorin_syncd_fp"}) {
        plant(service, kShared, "X\n---KEY---\nY");
        plant(service, kDefault, "X\n---KEY---\nY");
    }
    EXPECT_TRUE(credentials_.deleteStoredCredentials());
    for (const char* service : {"corvane_syncd_cert", "corvane_syncd_secret", "corvane_syncd_fp"}) {
        // One read goes through both scopes and the older name, so three reads cover all twelve
        // items planted above.
        EXPECT_EQ(credentials_.readCredentialItem(service, "default"), std::nullopt) << service;
    }
    EXPECT_EQ(credentials_.restoreCredentials(dir_), std::nullopt);
    EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace corvane::sync
