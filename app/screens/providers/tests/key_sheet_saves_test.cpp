// The guided API key sheet as a person uses it when the key cannot be
// checked or kept: the provider's service failing (a fake OpenAI on loopback
// HTTPS answering 503), and the desktop's keyring as real processes under
// scripts/with-keyring (locked, no Secret Service, one that never answers).
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/ProvidersScreen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/qt/clipboard/clipboard_source.h"
#include "platform/qt/keychain/secret_service_keychain.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/build_paths.h"
#include "testing/english_locale.h"
#include "testing/https_test_server.h"
#include "testing/keyring_setups.h"
#include "testing/private_keyring.h"
#include "testing/test_root.h"
#include "testing/event_wait.h"

namespace corvane::key_sheet_saves_test {
namespace {

using Clock = std::chrono::steady_clock;
using platform::SecretServiceKeychain;

// Reading gives nothing and writing is dropped, so the sheet neither picks up what is on the
// desktop's clipboard nor changes it.
struct NoClipboard final : platform::ClipboardSource {
    std::optional<QString> plainText() const override { return std::nullopt; }
    void setPlainText(const QString&) override {}
};

// Qt allows one application object per process, so an existing one is reused. A new one is never
// deleted, and its arguments are static because it keeps referring to them.
QApplication& application() {
    static int argc = 1;
    static char name[] = "providers_screen_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

// The vault key is the name under which the tests look for the stored key, so the two have to stay
// the same.
Provider openAi() {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.displayName = "OpenAI API";
    init.vaultKey = "openai_admin_api_key";
    return Provider(init);
}

// Nine characters of prefix and 32 times k, 41 in all. It differs from the key stored beforehand
// in the locked-keyring test, so the two can be told apart.
const QString kTypedKey = QStringLiteral("sk-admin-") + QString(32, 'k');

// The sheet, a key typed into its field and saved with its button.
struct TypedSave {
    // The whole save happens in the constructor: once it returns, the sheet is in its final state
    // and the tests only read it.
    explicit TypedSave(KeySheetServices s) : sheet("openai-api", withRefresh(std::move(s)), std::make_shared<NoClipboard>(),
                                                   CorvaneStorageContext::current().standardDefaults()) {
        sheet.show();
        auto* field = sheet.findChild<QLineEdit*>();
        // Typed key by key, so the sheet reacts to each change as it would for a person.
        QTest::keyClicks(field, kTypedKey);
        // The clock starts after the typing, so the time measured is that of the save alone.
        const auto started = Clock::now();
        QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("savePastedButton")), Qt::LeftButton);
        // Until saved and refreshed, or a save that ended without keeping the key.
        QCoreApplication::processEvents();
        // A kept key has didSave() true and waits on until the refresh was counted. A refused one
        // has it false and ends as soon as saving() does, with no refresh. The events are run once
        // beforehand because both flags also read false before a save has begun, which would end
        // the wait at once.
        testing::runEventsUntil([&] { return !sheet.model().saving() && (refreshes > 0 || !sheet.model().didSave()); },
                                std::chrono::seconds(60));
        took = Clock::now() - started;
    }
    // Replaces any refresh the caller set with one that counts and finishes at once. It captures
    // this object, so a TypedSave must not be copied or moved.
    KeySheetServices withRefresh(KeySheetServices s) {
        s.refresh = [this](std::function<void()> done) {
            ++refreshes;
            done();
        };
        return s;
    }
    // A missing label and a hidden one both read as empty. isHidden() asks about the label itself,
    // so the answer does not depend on whether the window around it is on show.
    QString line(const char* name) const {
        auto* l = sheet.findChild<QLabel*>(QString::fromLatin1(name));
        return l && !l->isHidden() ? l->text() : QString();
    }
    QString field() const { return sheet.findChild<QLineEdit*>()->text(); }

    // Has to stand before the sheet: members are initialised in this order, and the sheet is given
    // a callback that counts here.
    int refreshes = 0;
    ConnectApiKeyGuidedSheet sheet;
    Clock::duration took{};
};

// The defaults for the keyring tests: the check accepts any key, so a refusal there can only come
// from keeping it.
KeySheetServices keyringServices() {
    KeySheetServices s;
    const Provider p = openAi();
    // The provider is captured by value, as the callback is used long after this function has
    // returned.
    s.providers = [p] { return std::vector<Provider>{p}; };
    s.credentials = std::make_shared<KeychainCredentialStore>();
    s.testKey = [](const std::string&, const std::string&) { return ConnectionTestResult{true, std::nullopt, "ok"}; };
    s.failureText = keySheetFailureText();
    return s;
}

class GuidedKeySheetProviderDown : public testing::IsolatedStorageTest {};

// A correct key the provider cannot check (its service answers 503) is kept:
// the sheet says the figures follow at the next refresh, which then reads
// with it, instead of refusing the key with a promise of a retry nothing
// would make. The sheet has one way out, which reads Done once saved.
TEST_F(GuidedKeySheetProviderDown, ACorrectKeyIsKeptWhileTheProviderAnswers5xx) {
    // The sentences are compared word for word, so the language is fixed before the sheet builds
    // its texts.
    const testing::ScopedEnglishLocale english;
    application();
    testing::HttpsTestServer server;
    // The path the key check asks. The server has to be running before the two variables are set,
    // as its base address and its certificate file come from it.
    server.on("GET", "/v1/organization/costs", testing::ScriptedResponse::json(503, R"({"error":"overloaded"})"));
    ::setenv("CORVANE_TEST_OPENAI_BASE_URL", server.baseUrl().c_str(), 1);
    ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    // Drops keys left in memory by an earlier test, so the read below can only find what this save
    // stored.
    KeychainVault::resetInMemoryStores();
    KeySheetServices s = keyringServices();
    // Puts the real check in place of the one that accepts any key, so a request does go to the
    // server.
    s.testKey = [](const std::string& slug, const std::string& key) { return testApiKeyConnection(slug, key); };

    TypedSave save(std::move(s));
    // Fatal, because the next line takes the first request.
    ASSERT_FALSE(server.requestsFor("/v1/organization/costs").empty());
    // The key arrives at the service exactly as typed.
    EXPECT_EQ(server.requestsFor("/v1/organization/costs")[0].header("Authorization"), "Bearer " + kTypedKey.toStdString());
    EXPECT_EQ(KeychainVault::read("openai_admin_api_key"), kTypedKey.toStdString());
    EXPECT_TRUE(save.sheet.model().didSave());
    // The failed check is a warning and not an error: the error line stays empty while the other
    // line explains.
    EXPECT_EQ(save.line("errorLine"), QString());
    EXPECT_EQ(save.line("warningLine"),
              QStringLiteral("OpenAI API could not check the key: its service is failing right now (HTTP 5xx). The key "
                             "is saved; the figures follow at the next refresh."));
    // Exactly one refresh follows the save, although the key could not be checked.
    EXPECT_EQ(save.refreshes, 1);

    if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS"))
        save.sheet.grab().save(QString(dir) + "/api-key-guided-provider-down.png");
    // findChildren also returns hidden buttons, so a second way out would be found even if it were
    // not on show.
    QStringList exits;
    for (auto* b : save.sheet.findChildren<QPushButton*>())
        if (QStringList{"Close", "Cancel", "Done"}.contains(b->text())) exits << b->text();
    EXPECT_EQ(exits, QStringList{"Done"});
    QTest::mouseClick(save.sheet.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(save.sheet.isVisible());
    // Leaving through Done after a save counts as accepted. The two variables belong to the whole
    // process, so they are removed afterwards for the tests that follow.
    EXPECT_EQ(save.sheet.result(), QDialog::Accepted);
    ::unsetenv("CORVANE_TEST_OPENAI_BASE_URL");
    ::unsetenv("CORVANE_TEST_CA_FILE");
}

// A save the keyring will not keep says so within the keyring's limit, the
// typed key stays in the field for the next try, and nothing stored changes.
class GuidedKeySheetKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        // The helper returns a reason when no private keyring can be used and an empty string when
        // it can. Skipping here leaves SetUp at once, and GoogleTest then does not run the test
        // body.
        if (const auto why = testing::usePrivateKeyringStorage(); !why.empty()) GTEST_SKIP() << why;
        application();
    }
    // What the refusals have in common: the sentence in the error line, the typed key still in the
    // field, nothing marked as saved, no refresh, and an answer within the limit. When pictures
    // are asked for, the test's own name goes into the file name, so they do not overwrite one
    // another.
    void expectRefused(TypedSave& save, const QString& sentence, Clock::duration limit) {
        if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS"))
            save.sheet.grab().save(QString(dir) + "/api-key-guided-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        EXPECT_EQ(save.line("errorLine"), QStringLiteral("Error: ") + sentence);
        EXPECT_FALSE(save.line("errorLine").contains(QStringLiteral("status")));
        EXPECT_EQ(save.field(), kTypedKey);
        EXPECT_FALSE(save.sheet.model().didSave());
        EXPECT_EQ(save.refreshes, 0);
        EXPECT_LT(save.took, limit);
    }
    // A member, so it is in force before SetUp runs and until the test has ended.
    const testing::ScopedEnglishLocale english_;
};

TEST_F(GuidedKeySheetKeyring, ALockedKeyringKeepsNothingAndTheKeyStaysInTheSheet) {
    // Stored while the keyring is still open, so there is an older key that a failed save could
    // damage.
    KeychainVault::write("openai_admin_api_key", "sk-admin-stored");
    ASSERT_TRUE(testing::lockDefaultKeyring());
    TypedSave save(keyringServices());
    expectRefused(save,
                  QStringLiteral("The keyring is locked, so the key was not saved. Unlock it and save again \u2014 the "
                                 "key stays in this sheet until you close it."),
                  std::chrono::seconds(10));
    ASSERT_TRUE(testing::unlockDefaultKeyring(testing::kKeyringPassword));
    // The order counts: the keyring is unlocked first, then the vault is told to ask again, then
    // it is read. The older key coming back shows that the typed one did not replace it.
    KeychainVault::askAgain();
    EXPECT_EQ(KeychainVault::read("openai_admin_api_key"), "sk-admin-stored");
}

TEST_F(GuidedKeySheetKeyring, NoSecretServiceSaysWhatToInstall) {
    // A bus with no services on it. It is declared before the save, so it is still running while
    // the sheet talks to it.
    const testing::BusWithoutServices bus;
    ASSERT_FALSE(bus.address().empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    TypedSave save(keyringServices());
    expectRefused(save,
                  QStringLiteral("No keyring service is running on this desktop, so the key cannot be kept. Install or "
                                 "start GNOME Keyring or KDE Wallet, then save again \u2014 the key stays in this sheet "
                                 "until you close it."),
                  std::chrono::seconds(10));
}

// Every file under `folder` that holds `needle`.
std::vector<std::string> filesHolding(const std::filesystem::path& folder, const std::string& needle) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be opened gives the end iterator and
    // so an empty list, and an error on the way ends the walk.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        // The whole file is read as bytes, so binary files are searched too. The extra parentheses
        // keep the line from being read as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos) found.push_back(it->path().string());
    }
    return found;
}

// A desktop without any keyring service: every row still offers Connect and
// opens its sheet (a Retry would have nothing to ask); the key typed and
// saved there is refused with what to install, stays in the field, and is
// written nowhere.
TEST_F(GuidedKeySheetKeyring, WithNoSecretServiceConnectOpensTheSheetAndTheKeyIsKeptNowhere) {
    const testing::BusWithoutServices bus;
    ASSERT_FALSE(bus.address().empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    testing::keepSessionBusConnection();  // the screen's keyring reads outlive the bus
    const std::filesystem::path home = std::getenv("HOME");
    ProviderStore::Options options;
    // Reports success without writing, so the store's state does not reach the disk.
    options.writer = [](const CorvanePersistedState&) { return true; };
    options.stateURL = home / "state.json";
    ProviderStore store(options);
    ProviderInit claudeInit;
    claudeInit.kind = ProviderKind::subscription;
    claudeInit.slug = "claude-subscription";
    claudeInit.displayName = "Claude";
    // The order matters: the ids are later taken by position, OpenAI first and Claude second.
    store.setProviders({openAi(), Provider(claudeInit)});

    ProviderSheets sheets;
    int retries = 0;
    // Calls done as a finished retry would, so that a wrong retry shows up in the count and not as
    // a screen that waits.
    sheets.retryKeyring = [&retries](std::function<void()> done) {
        ++retries;
        done();
    };
    sheets.apiKey = [](const std::string& slug, QWidget* parent) -> QDialog* {
        return new ConnectApiKeyGuidedSheet(slug, keyringServices(), std::make_shared<NoClipboard>(),
                                            CorvaneStorageContext::current().standardDefaults(), parent);
    };
    // A plain dialog with a name is enough here, as this row is only checked for opening its own
    // sheet.
    sheets.claudeAi = [](QWidget* parent) -> QDialog* {
        auto* sheet = new QDialog(parent);
        sheet->setObjectName(QStringLiteral("claudeAiSheet"));
        return sheet;
    };
    ProvidersScreen screen(store, std::move(sheets), [](const std::string& k) { return KeychainVault::read(k); });
    bool probed = false;
    // Connected before the screen is shown, so the first report cannot be missed.
    QObject::connect(&screen, &ProvidersScreen::presenceRefreshed, [&] { probed = true; });
    screen.show();
    testing::runEventsUntil([&] { return probed; }, std::chrono::seconds(10));
    ASSERT_TRUE(probed);
    const QUuid openAiId = store.providers()[0].id(), claudeId = store.providers()[1].id();
    // Both kinds of provider, API key and subscription, have to offer Connect and give the same
    // explanation.
    for (const QUuid& id : {openAiId, claudeId}) {
        ASSERT_TRUE(screen.row(id));
        EXPECT_EQ(screen.row(id)->connectButton()->text(), QStringLiteral("Connect"));
        auto* status = screen.row(id)->findChild<QLabel*>(QStringLiteral("statusLine"));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text(), QStringLiteral("No keyring service is running on this desktop, so Corvane cannot "
                                                 "read or keep your keys \u2014 install or start GNOME Keyring or KDE "
                                                 "Wallet."));
    }

    QTest::mouseClick(screen.row(claudeId)->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.presentedSheet());
    EXPECT_EQ(screen.presentedSheet()->objectName(), QStringLiteral("claudeAiSheet"));
    // The first sheet is closed and its events are run before the second row is clicked, so
    // presentedSheet() next refers to the new one.
    screen.presentedSheet()->reject();
    QCoreApplication::processEvents();

    QTest::mouseClick(screen.row(openAiId)->connectButton(), Qt::LeftButton);
    // The cast yields null for a sheet of another type as well as for none at all.
    auto* sheet = qobject_cast<ConnectApiKeyGuidedSheet*>(screen.presentedSheet());
    ASSERT_TRUE(sheet) << "Connect opened no key sheet";
    QTest::keyClicks(sheet->findChild<QLineEdit*>(), kTypedKey);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("savePastedButton")), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Waiting for the save to end is enough, as a refused key is not followed by a refresh.
    testing::runEventsUntil([&] { return !sheet->model().saving(); }, std::chrono::seconds(20));
    auto* error = sheet->findChild<QLabel*>(QStringLiteral("errorLine"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(),
              QStringLiteral("Error: No keyring service is running on this desktop, so the key cannot be kept. Install "
                             "or start GNOME Keyring or KDE Wallet, then save again \u2014 the key stays in this sheet "
                             "until you close it."));
    EXPECT_EQ(sheet->findChild<QLineEdit*>()->text(), kTypedKey);
    EXPECT_FALSE(sheet->model().didSave());
    // Connect must go straight to the sheet, without a retry of the keyring on the way.
    EXPECT_EQ(retries, 0);
    // The search starts one level above the home folder, so files written beside it are covered
    // too.
    EXPECT_EQ(filesHolding(home.parent_path(), kTypedKey.toStdString()), std::vector<std::string>{});
    sheet->reject();
}

TEST_F(GuidedKeySheetKeyring, AKeyringThatNeverAnswersIsReportedWithinItsLimit) {
    testing::BusWithoutServices bus;
    // This service is on the bus but stays silent, unlike the bus without services, where there is
    // nobody to ask.
    ASSERT_TRUE(bus.startService(testing::buildPath("silent_secret_service")));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    // The limits belong to the class and not to one keyring object, so the old values are kept and
    // put back at the end.
    const auto limits = SecretServiceKeychain::timeLimits();
    // Shortened before the save begins, so the test ends in seconds.
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(1'000), std::chrono::milliseconds(2'000)});
    TypedSave save(keyringServices());
    // The limit, its cancellation's grace and a loaded machine.
    expectRefused(save,
                  QStringLiteral("The keyring did not answer in time, so the key was not saved. Save again \u2014 the "
                                 "key stays in this sheet until you close it."),
                  std::chrono::seconds(8));
    // Reached even when the checks above fail, as expectRefused uses expectations that do not
    // leave the test.
    SecretServiceKeychain::setTimeLimits(limits);
}

}  // namespace
}  // namespace corvane::key_sheet_saves_test
