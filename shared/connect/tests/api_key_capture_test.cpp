// Guided key capture: the vendor table, clipboard detection and the save;
// the API key sheet's key families, save and removal; the local card's texts.
#include "shared/bindings/CoreFunctions.h"
#include "shared/connect/ConnectApiKeyGuided.h"
#include "shared/connect/LocalUsageCard.h"
#include "shared/connect/PasteKey.h"
#include "shared/connect/tests/connect_test_support.h"
#include "shared/model/Localization.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "translations/Translations.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <QDateTime>
#include <QDeadlineTimer>

namespace corvane {
namespace {

using testing::ConnectModelTest;

TEST(ApiKeyPatterns, VendorTable) {
    const std::string a20(20, 'a');
    struct Case {
        const char* slug;
        std::string key;
        bool ok;
    } cases[] = {
        {"openai", "sk-" + a20, true},
        {"openai-api", "sk-proj-" + a20, true},
        {"openai", "sk-ant-" + a20, false},  // the Anthropic marker
        {"openai", "  sk-" + a20 + "\n", true},
        {"openai", "sk-" + std::string(10, 'a') + " " + std::string(10, 'a'), false},
        {"anthropic", "sk-ant-admin01-" + a20, true},
        {"anthropic", "sk-ant-api03-" + a20, false},
        {"gemini", std::string(20, '_'), true},
        {"xai", "xai-" + a20, true},
        {"deepseek", "sk-" + a20, true},
        {"mistral", std::string(19, 'a'), false},
        {"perplexity", "pplx-" + a20, true},
        {"cohere", a20, true},
        {"openrouter", "sk-or-v1-" + a20, true},
        {"openrouter", "sk-or-" + a20, false},
        {"groq", "gsk_" + a20, true},
        {"together", std::string(40, 'f'), true},
        {"together", std::string(39, 'f'), false},
        {"together", std::string(39, 'f') + "g", false},
        {"fireworks", "fw_" + a20, true},
        {"fireworks", a20, true},
        {"replicate", "r8_" + a20, true},
        {"huggingface", "hf_" + a20, true},
        {"unknown-vendor", std::string(21, 'x'), true},
        {"unknown-vendor", std::string(20, 'x'), false},
        {"unknown-vendor", std::string(21, 'x') + " y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApiKeyGuidedProviderConfig::forSlug(c.slug).matches(QString::fromStdString(c.key)), c.ok)
            << c.slug << " " << c.key;
    EXPECT_EQ(ApiKeyGuidedProviderConfig::forSlug("unknown").name, QStringLiteral("Provider"));
    EXPECT_EQ(ApiKeyGuidedProviderConfig::forSlug("openai-api").name, QStringLiteral("OpenAI"));
    // A candidate longer than 512 characters is refused whole, never cut to
    // fit; white space around it does not count.
    const auto& together = ApiKeyGuidedProviderConfig::forSlug("together");
    EXPECT_TRUE(together.matches(QString(512, 'f')));
    EXPECT_TRUE(together.matches(QStringLiteral("  ") + QString(512, 'f') + "\n"));
    EXPECT_FALSE(together.matches(QString(513, 'f')));
    EXPECT_FALSE(together.matches(QString(600, 'f') + "g"));
    EXPECT_FALSE(ApiKeyGuidedProviderConfig::forSlug("unknown-vendor").matches(QString(513, 'x')));
    EXPECT_EQ(ApiKeyGuidedProviderConfig::prepared(QString(600, 'f')).size(), 600);
    EXPECT_EQ(ApiKeyGuidedProviderConfig::candidateSlugs("openai"),
              (std::vector<std::string>{"openai", "openai", "openai-api"}));
}

Provider provider(const std::string& slug, std::optional<std::string> vaultKey, bool beta = false) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = slug;
    init.displayName = "Vendor";
    init.vaultKey = std::move(vaultKey);
    init.isBeta = beta;
    return Provider(init);
}

class KeySheetTest : public ConnectModelTest {
protected:
    KeySheetServices services(std::vector<Provider> providers) {
        KeySheetServices s;
        s.credentials = credentials;
        s.providers = [providers] { return providers; };
        s.refresh = refresh.runner();
        s.delayedCall = delays.delayedCall();
        s.failureText = [](const std::string& kind, const std::string& name, const std::optional<std::string>& d) {
            return kind == "auth" ? "auth insufficient or expired — reconnect " + name : d.value_or("");
        };
        s.testKey = [this](const std::string& slug, const std::string& key) {
            testedSlugs.push_back(slug);
            while (holdTest) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return key.ends_with("bad") ? ConnectionTestResult{false, "auth", "no"}
                                        : ConnectionTestResult{true, std::nullopt, "ok"};
        };
        s.readSecret = [](const std::string& k) { return KeychainVault::read(k); };
        return s;
    }
    platform::UserDefaults defaults() { return CorvaneStorageContext::current().standardDefaults(); }

    std::shared_ptr<testing::RecordingCredentials> credentials = std::make_shared<testing::RecordingCredentials>();
    testing::PendingRefresh refresh;
    testing::RecordedDelays delays;
    std::vector<std::string> testedSlugs;
    std::atomic<bool> holdTest{false};
};

TEST_F(KeySheetTest, GuidedClipboardSkipsUnchangedTextAndDetectsKeys) {
    ConnectApiKeyGuidedModel m("openai", services({provider("openai-api", "openai_admin_api_key")}), defaults());
    const QString key = QStringLiteral("  sk-") + QString(24, 'k') + "\n";
    m.pollClipboard(key);
    EXPECT_EQ(m.clipboardValue(), key.trimmed());
    const auto sum = m.clipboardChecksum();
    m.pollClipboard(key);
    EXPECT_EQ(m.clipboardChecksum(), sum);
    m.pollClipboard(QStringLiteral("not a key"));
    EXPECT_EQ(m.clipboardValue(), key.trimmed());  // a failing text leaves the key
    EXPECT_EQ(m.detectedEnding(), QString(6, 'k'));
}

TEST_F(KeySheetTest, GuidedSaveIsSingleAndSurvivesTheSheet) {
    auto* m = new ConnectApiKeyGuidedModel("openai-api", services({provider("openai-api", "openai_admin_api_key")}),
                                           defaults());
    m->pollClipboard(QStringLiteral("sk-") + QString(24, 'a'));
    holdTest = true;
    m->saveDetectedKey();
    EXPECT_TRUE(m->saving());
    EXPECT_FALSE(m->canSaveDetected());
    m->setManualApiKey(QStringLiteral("sk-") + QString(24, 'b'));
    m->savePastedKey();  // refused while the first runs
    delete m;            // the sheet closes during the test
    holdTest = false;
    spinUntil([&] { return refresh.runs == 1; });
    EXPECT_EQ(testedSlugs, (std::vector<std::string>{"openai-api"}));
    EXPECT_EQ(KeychainVault::read("openai_admin_api_key"), "sk-" + std::string(24, 'a'));
}

// The guided model's messages are filed under the sheet's context in the
// Polish table, as its labels are.
TEST_F(KeySheetTest, GuidedRefusalsArePolishUnderAPolishInterface) {
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(*QCoreApplication::instance()));
    ConnectApiKeyGuidedModel none("openai", services({provider("openai-api", std::nullopt)}), defaults());
    none.saveKey(QStringLiteral("sk-") + QString(24, 'a'));
    EXPECT_EQ(none.saveError(), QStringLiteral("Dostawca nie ma skonfigurowanego identyfikatora klucza w sejfie."));
    ConnectApiKeyGuidedModel tooLong("openai", services({provider("openai-api", "k")}), defaults());
    tooLong.setManualApiKey(QStringLiteral("sk-") + QString(600, 'a'));
    EXPECT_EQ(tooLong.saveError(), QStringLiteral("Ten klucz jest za długi: liczba znaków 603, a klucz może mieć najwyżej "
                                                  "512 znaków. Skopiuj sam klucz i wklej go ponownie."));
    setPolishLanguageOverride(std::nullopt);
}

// A key longer than any vendor's is refused in the sheet with its length,
// from the field, from Return and from the clipboard alike: nothing is cut,
// tested or stored.
TEST_F(KeySheetTest, GuidedRefusesAKeyLongerThan512CharactersWhole) {
    ConnectApiKeyGuidedModel m("openai", services({provider("openai-api", "openai_admin_api_key")}), defaults());
    const QString longKey = QStringLiteral("sk-") + QString(597, 'a');
    const QString expected = QStringLiteral("This key is too long: 600 characters, and a key can have at most 512. Copy "
                                            "only the key and paste it again.");
    m.setManualApiKey(QStringLiteral("  ") + longKey + "\n");
    EXPECT_EQ(m.saveError(), expected);
    EXPECT_FALSE(m.canSavePasted());
    m.savePastedKey();
    EXPECT_EQ(m.saveError(), expected);
    m.pollClipboard(longKey);
    EXPECT_FALSE(m.clipboardValue());
    QCoreApplication::processEvents();
    EXPECT_TRUE(testedSlugs.empty());
    EXPECT_TRUE(credentials->calls().empty());
    EXPECT_FALSE(KeychainVault::read("openai_admin_api_key"));
    // At 512 the key is taken as it is.
    const QString atLimit = QStringLiteral("sk-") + QString(509, 'a');
    m.setManualApiKey(atLimit);
    EXPECT_TRUE(m.canSavePasted());
    m.savePastedKey();
    spinUntil([&] { return refresh.runs == 1; });
    EXPECT_EQ(KeychainVault::read("openai_admin_api_key"), atLimit.toStdString());
}

// What a sheet says of a key the keyring (here locked) would not keep.
const QString kLockedKeyringSave = QStringLiteral(
    "The keyring is locked, so the key was not saved. Unlock it and save again \u2014 the key stays in this sheet "
    "until you close it.");

TEST_F(KeySheetTest, GuidedRefusals) {
    ConnectApiKeyGuidedModel beta("gemini", services({provider("gemini-api", "gemini_key", true)}), defaults());
    beta.saveKey(QString(30, 'a'));
    EXPECT_TRUE(beta.saveError()->startsWith("BETA — connector coming soon."));
    EXPECT_TRUE(credentials->calls().empty());
    EXPECT_TRUE(beta.feedbackSnapshot());
    ConnectApiKeyGuidedModel none("openai", services({provider("openai-api", std::nullopt)}), defaults());
    none.saveKey(QStringLiteral("sk-") + QString(24, 'a'));
    EXPECT_EQ(none.saveError(), QStringLiteral("Provider has no vault key id configured."));
    EXPECT_EQ(beta.saveError(), QStringLiteral("BETA — connector coming soon. This build cannot validate or store a "
                                               "connection for Vendor."));
    ConnectApiKeyGuidedModel unwritable("openai", services({provider("openai-api", "k")}), defaults());
    credentials->failAt = 0;
    unwritable.saveKey(QStringLiteral("sk-") + QString(24, 'a'));
    spinUntil([&] { return !unwritable.saving(); });
    // The keyring's own words, never its status.
    EXPECT_EQ(unwritable.saveError(), kLockedKeyringSave);
    EXPECT_FALSE(unwritable.didSave());
    ConnectApiKeyGuidedModel failing("openai", services({provider("openai-api", "k")}), defaults());
    failing.setManualApiKey(QStringLiteral("sk-") + QString(24, 'a') + "bad");
    failing.savePastedKey();
    spinUntil([&] { return !failing.saving(); });
    EXPECT_EQ(failing.saveError(), QStringLiteral("auth insufficient or expired — reconnect Vendor"));
    EXPECT_FALSE(failing.didSave());
    EXPECT_EQ(refresh.runs, 0);
}

TEST(PasteKeyFamilies, Table) {
    EXPECT_EQ(PasteKeyModel::keyFamily("openai-api"), "openai");
    EXPECT_EQ(PasteKeyModel::keyFamily("x-api-api"), "x-api");
    EXPECT_TRUE(PasteKeyModel::familyTexts("openai").technicalDetails);
    EXPECT_TRUE(PasteKeyModel::familyTexts("anthropic").technicalDetails->contains("cost_report"));
    EXPECT_TRUE(PasteKeyModel::familyTexts("gemini").keyPage);
    EXPECT_FALSE(PasteKeyModel::familyTexts("gemini").technicalDetails);
    const auto generic = PasteKeyModel::familyTexts("x-api");
    EXPECT_FALSE(generic.keyPage);
    EXPECT_EQ(PasteKeyModel::familyTexts("OpenAI").why, generic.why);
}

TEST_F(KeySheetTest, PasteKeyRemoveWithTextAndNoStoredKey) {
    PasteKeyModel m(provider("openai-api", "openai_admin_api_key"), services({}));
    m.setSecret(QStringLiteral("typed"));
    EXPECT_TRUE(m.canRemove());
    bool dismissed = false;
    QObject::connect(&m, &PasteKeyModel::dismissRequested, [&] { dismissed = true; });
    m.removeFromKeychain();
    EXPECT_FALSE(m.canRemove() || m.canSave());  // busy
    spinUntil([&] { return refresh.runs == 1; });
    refresh.finishAll();
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(m.secret().isEmpty());
}

// A correct key the provider cannot check (its service answers 5xx) is
// saved; the sheet says the figures follow at the next refresh and stays
// open for that to be read. Any other refusal still stores nothing.
TEST_F(KeySheetTest, PasteKeyKeepsAKeyItsProviderCannotCheckAndSaysSo) {
    KeySheetServices s = services({});
    s.testKey = [](const std::string&, const std::string& key) {
        if (key.ends_with("limited")) return ConnectionTestResult{false, "provider", "rate limited: slow down"};
        return ConnectionTestResult{false, "provider", "provider unavailable: provider returned 5xx \u2014 try again later"};
    };
    PasteKeyModel limited(provider("openai-api", "openai_admin_api_key"), s);
    limited.setSecret(QStringLiteral("sk-limited"));
    limited.saveAndFetch();
    spinUntil([&] { return !limited.busy(); });
    EXPECT_EQ(limited.saveError(), QStringLiteral("rate limited: slow down"));
    EXPECT_FALSE(limited.saveWarning());
    EXPECT_TRUE(credentials->calls().empty());

    PasteKeyModel m(provider("openai-api", "openai_admin_api_key"), s);
    m.setSecret(QStringLiteral("sk-good"));
    m.saveAndFetch();
    spinUntil([&] { return refresh.runs == 1; });
    refresh.finishAll();
    EXPECT_EQ(KeychainVault::read("openai_admin_api_key"), "sk-good");
    EXPECT_TRUE(m.saved());
    EXPECT_FALSE(m.saveError());
    EXPECT_EQ(m.saveWarning(), QStringLiteral("Vendor could not check the key: its service is failing right now "
                                              "(HTTP 5xx). The key is saved; the figures follow at the next refresh."));
    EXPECT_TRUE(delays.calls.empty()) << "the sheet closed before its warning could be read";
    EXPECT_TRUE(m.canSave());
}

TEST_F(KeySheetTest, PasteKeyFailedWriteKeepsTheSheetOpen) {
    credentials->failAt = 0;
    PasteKeyModel m(provider("openai-api", "openai_admin_api_key"), services({}));
    m.setSecret(QStringLiteral("  sk-good  "));
    m.saveAndFetch();
    spinUntil([&] { return !m.busy(); });
    EXPECT_EQ(m.saveError(), kLockedKeyringSave);
    EXPECT_EQ(m.secret(), QStringLiteral("  sk-good  "));
    EXPECT_EQ(refresh.runs, 0);
    EXPECT_TRUE(delays.calls.empty());
}

// The stored-key check started as the sheet comes on screen may answer after
// a save or a removal made since: its read saw the keyring before, and the
// sheet keeps what the save or removal left.
TEST_F(KeySheetTest, PasteKeyStaleStoredCheckLeavesTheNewerAnswer) {
    struct Case {
        const char* name;
        bool staleReadFindsAKey;
        bool save;  // else remove
        bool storedAfter;
    };
    for (const Case& c : {Case{"save", false, true, true}, Case{"remove", true, false, false}}) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> holdRead{true};
        std::atomic<bool> readReturned{false};
        auto s = services({});
        s.readSecret = [&, found = c.staleReadFindsAKey](const std::string&) -> std::optional<std::string> {
            while (holdRead) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            readReturned = true;
            if (found) return std::string("sk-seen-before");
            return std::nullopt;
        };
        PasteKeyModel m(provider("openai-api", "openai_admin_api_key"), s);
        m.checkStoredKey();
        m.setSecret(QStringLiteral("  sk-good  "));
        const int before = refresh.runs;
        if (c.save)
            m.saveAndFetch();
        else
            m.removeFromKeychain();
        spinUntil([&] { return refresh.runs == before + 1; });
        refresh.finishAll();
        ASSERT_EQ(m.alreadyStored(), c.storedAfter);
        holdRead = false;
        spinUntil([&] { return readReturned.load(); });
        // The read's answer, were it taken, comes on the next turns of the loop.
        QDeadlineTimer settle(500);
        while (m.alreadyStored() == c.storedAfter && !settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(m.alreadyStored(), c.storedAfter);
        // A check begun after them is taken.
        m.checkStoredKey();
        spinUntil([&] { return m.alreadyStored() == c.staleReadFindsAKey; });
        EXPECT_EQ(m.alreadyStored(), c.staleReadFindsAKey);
    }
}

TEST(LocalUsageCard, TokensMoneyAndRows) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    EXPECT_EQ(local_usage_card::formatTokens(999, en), QStringLiteral("999"));
    EXPECT_EQ(local_usage_card::formatTokens(1500, en), QStringLiteral("1.5K"));
    EXPECT_EQ(local_usage_card::formatTokens(1500, pl), QStringLiteral("1,5K"));
    EXPECT_EQ(local_usage_card::formatTokens(2000000, en), QStringLiteral("2M"));
    EXPECT_EQ(local_usage_card::formatTokens(999999, en), QStringLiteral("1000K"));
    EXPECT_EQ(local_usage_card::money(123.4, en), QStringLiteral("$123"));
    EXPECT_EQ(local_usage_card::money(12.5, en), QStringLiteral("$12.50"));
    EXPECT_EQ(local_usage_card::money(99.999, en), QStringLiteral("$100"));
    EXPECT_EQ(local_usage_card::present(std::nullopt), std::nullopt);
}

TEST_F(KeySheetTest, LocalUsageFromAFixtureLogTree) {
    // Seven models in the assistant's session logs under a private HOME.
    const auto home = makeTempDir("home");
    const auto dir = home / ".claude" / "projects" / "p";
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "s.jsonl");
        const char* models[] = {"claude-opus-4-1", "claude-sonnet-4-5", "claude-haiku-4-5", "claude-3-5-sonnet",
                                "claude-3-opus", "claude-3-haiku", "claude-3-7-sonnet"};
        int i = 0;
        for (const char* model : models) {
            out << R"({"type":"assistant","timestamp":")" << QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()
                << R"(","message":{"model":")" << model << R"(","usage":{"input_tokens":)" << (7000 - i * 100)
                << R"(,"output_tokens":10}}})" << "\n";
            ++i;
        }
    }
    const char* oldHome = std::getenv("HOME");
    const std::string saved = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    const auto usage = fetchClaudeCodeLocalUsage(local_usage_card::days);
    ::setenv("HOME", saved.c_str(), 1);
    ASSERT_TRUE(usage.available) << usage.message;
    ASSERT_EQ(usage.perModel.size(), 7u);
    const auto card = local_usage_card::present(usage);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->rows.size(), 5u);
    EXPECT_EQ(card->rows.front().model, QStringLiteral("opus-4-1"));
    EXPECT_TRUE(card->subtitle.endsWith(local_usage_card::formatTokens(usage.totalInputTokens + usage.totalOutputTokens) +
                                        " tokens"));
    EXPECT_EQ(usage.totalInputTokens, 7000u * 7 - 2100u);

    ::setenv("HOME", makeTempDir("empty").c_str(), 1);
    const auto none = fetchClaudeCodeLocalUsage(local_usage_card::days);
    ::setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(local_usage_card::present(none), std::nullopt);
}

}  // namespace
}  // namespace corvane
