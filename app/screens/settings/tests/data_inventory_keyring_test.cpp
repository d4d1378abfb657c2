// The Data Inventory against the keyring as desktops give it, each a real
// process under scripts/with-keyring: gnome-keyring locked (its unlock
// refused), a session bus with no Secret Service, and a service that never
// answers. A key the keyring would not read is never "not stored": its row
// and the keyring card say what the keyring did, in English and in Polish,
// and nothing stored changes.
#include "app/screens/inventory/DataInventoryScreen.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "platform/qt/keychain/secret_service_keychain.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/build_paths.h"
#include "testing/english_locale.h"
#include "testing/keyring_setups.h"
#include "testing/polish_lookup_probe.h"
#include "testing/private_keyring.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <cstdlib>
#include <memory>
#include <optional>

namespace corvane {
namespace {

using platform::SecretServiceKeychain;
using testing::application;
using testing::eventually;

Provider apiProvider(const char* name, const char* key) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = name;
    init.displayName = name;
    init.vaultKey = key;
    return Provider(init);
}

enum class Keyring { answering, locked, noService, silent };

struct Case {
    const char* name;
    Keyring keyring;
    const char* storedKey;  // the row of the key written before
    const char* absentKey;  // the row of a key never written
    const char* listing;    // the keyring card: its first row's detail, or a listed account
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"Answering", Keyring::answering, "stored - never logged, never sent off-device",
     "not stored — add via Providers tab", "openrouter_api_key"},
    // A locked keyring still tells an absent item.
    {"Locked", Keyring::locked, "not read — the keyring is locked; unlock it, then click Retry on the Providers tab",
     "not stored — add via Providers tab", "The keyring is locked, so Corvane could not list its items."},
    {"NoSecretService", Keyring::noService,
     "not read — no keyring service is running on this desktop; install or start GNOME Keyring or KDE Wallet",
     "not read — no keyring service is running on this desktop; install or start GNOME Keyring or KDE Wallet",
     "No keyring service is running on this desktop, so Corvane can keep no items there. Install or start GNOME "
     "Keyring or KDE Wallet."},
    {"NeverAnswers", Keyring::silent, "not read — the keyring did not answer in time; click Retry on the Providers tab",
     "not read — the keyring did not answer in time; click Retry on the Providers tab",
     "The keyring did not answer in time, so Corvane could not list its items."},
};

class DataInventoryKeyring : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (const auto why = testing::usePrivateKeyringStorage(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(),
                  CorvaneStorageContext::KeychainBackend::securityFramework);
        application();
        store_ = std::make_unique<ProviderStore>();
        store_->setProviders({apiProvider("OpenRouter", "openrouter_api_key"), apiProvider("Groq", "groq_api_key")});
        services_.store = store_.get();
        // The process keeps the first bus it uses: the two set-ups on a bus
        // of their own never reach the keyring the key is kept in.
        switch (GetParam().keyring) {
            case Keyring::answering: KeychainVault::write("openrouter_api_key", "sk-or-kept"); break;
            case Keyring::locked:
                KeychainVault::write("openrouter_api_key", "sk-or-kept");
                ASSERT_TRUE(testing::lockDefaultKeyring());
                break;
            case Keyring::noService:
                bus_.emplace();
                ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon did not start";
                ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
                break;
            case Keyring::silent:
                bus_.emplace();
                ASSERT_TRUE(bus_->startService(testing::buildPath("silent_secret_service")));
                ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
                limits_ = SecretServiceKeychain::timeLimits();
                SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(1'000), std::chrono::milliseconds(2'000)});
                break;
        }
    }
    void TearDown() override {
        if (limits_) SecretServiceKeychain::setTimeLimits(*limits_);
        if (bus_ || IsSkipped()) return;
        // Whatever the keyring did, the stored key is as it was.
        if (GetParam().keyring == Keyring::locked) {
            ASSERT_TRUE(testing::unlockDefaultKeyring(testing::kKeyringPassword));
        }
        KeychainVault::askAgain();
        EXPECT_EQ(KeychainVault::read("openrouter_api_key"), "sk-or-kept");
    }

    // The page once both checks have come back (the stored key's row reads
    // `storedKey`): each key row's status line and the keyring card's texts.
    struct Shown {
        QString storedKey, absentKey, keyringCard;
    };
    Shown show(const QString& storedKey) {
        screen_.reset(makeDataInventoryScreen(services_, nullptr));
        auto status = [this](const QString& name) {
            for (auto* row : screen_->findChildren<QWidget*>(QStringLiteral("data-inventory-api-key"))) {
                const auto labels = row->findChildren<QLabel*>();
                if (labels.size() == 3 && labels[1]->text() == name) return labels[2]->text().section('\n', 1);
            }
            return QString();
        };
        auto* card = screen_->findChild<QWidget*>(QStringLiteral("data-inventory-keyring"));
        EXPECT_TRUE(eventually(
            [&] {
                return status(QStringLiteral("OpenRouter")) == storedKey &&
                       !card->findChildren<QWidget*>(QStringLiteral("data-inventory-keyring-item")).isEmpty();
            },
            std::chrono::seconds(30)));
        if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS")) {
            screen_->resize(900, 2400);
            screen_->grab().save(QStringLiteral("%1/data-inventory-%2.png").arg(dir, GetParam().name));
        }
        QStringList texts;
        for (auto* l : card->findChildren<QLabel*>()) texts << l->text();
        return {status(QStringLiteral("OpenRouter")), status(QStringLiteral("Groq")), texts.join('\n')};
    }

    std::unique_ptr<ProviderStore> store_;
    ScreenServices services_;
    std::unique_ptr<QWidget> screen_;
    std::optional<testing::BusWithoutServices> bus_;
    std::optional<SecretServiceKeychain::TimeLimits> limits_;
};

QString inventoryText(const char* english) { return QCoreApplication::translate("DataInventory", english); }

TEST_P(DataInventoryKeyring, TheKeyRowsAndTheKeyringCardSayWhatTheKeyringDid) {
    const Case& c = GetParam();
    {
        const testing::ScopedEnglishLocale english;
        const Shown shown = show(QString::fromUtf8(c.storedKey));
        EXPECT_EQ(shown.storedKey.toStdString(), c.storedKey);
        EXPECT_EQ(shown.absentKey.toStdString(), c.absentKey);
        EXPECT_TRUE(shown.keyringCard.contains(QString::fromUtf8(c.listing))) << shown.keyringCard.toStdString();
        EXPECT_FALSE(shown.keyringCard.contains(QStringLiteral("sk-or-kept")));
    }
    // Built again (the keyring's answer stands, so at once), in Polish.
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    const Shown shown = show(inventoryText(c.storedKey));
    EXPECT_NE(shown.storedKey.toStdString(), c.storedKey);
    EXPECT_EQ(shown.absentKey, inventoryText(c.absentKey));
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Setups, DataInventoryKeyring, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
