/*
 * Covers the shell's settings and its updater: consent for unofficial connectors, the offer to
 * start at login, and the signature check on update offers. Settings tests run on isolated
 * storage, so consent and launch counts start out empty in each of them. The updater tests need no
 * stored state; they feed the controller offers signed with keys generated on the spot and record
 * which ones reach the opener.
 */
#include "app/Autostart.h"
#include "app/UnofficialConnectorDisclosure.h"
#include "app/UpdaterController.h"
#include "app/tests/app_test_support.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace corvane {
namespace {

class ShellSettingsTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        test::application();
    }
};

// The whole slug has to match. A bare prefix such as "claude", a different case, or
// "-subscription" in the middle of a longer slug all give no kind.
TEST(UnofficialConnectorKindTest, SlugsMapCaseSensitively) {
    using K = UnofficialConnectorKind;
    const std::vector<std::pair<const char*, std::optional<K>>> cases{
        {"claude-subscription", K::claudeAiCookie},   {"chatgpt-subscription", K::chatGptOAuth},
        {"gemini-subscription", K::betaWebViewCookie}, {"openai-api", std::nullopt},
        {"Claude-Subscription", std::nullopt},        {"claude", std::nullopt},
        {"x-subscription-api", std::nullopt},
    };
    for (const auto& [slug, kind] : cases)
        EXPECT_EQ(UnofficialConnectorDisclosure::kindForProviderSlug(QString::fromLatin1(slug)), kind) << slug;
    // The raw value is a second spelling, separate from the slug, and is the one that ends the
    // stored consent key.
    EXPECT_EQ(unofficialConnectorKindFromRawValue(QStringLiteral("chatgpt_oauth")), K::chatGptOAuth);
    EXPECT_FALSE(unofficialConnectorKindFromRawValue(QStringLiteral("CHATGPT_OAUTH")));
}

TEST_F(ShellSettingsTest, DisclosureConsentIsPerKind) {
    UnofficialConnectorDisclosureStore store;
    for (auto kind : allUnofficialConnectorKinds()) EXPECT_FALSE(store.hasAcknowledged(kind));
    store.acknowledge(UnofficialConnectorKind::chatGptOAuth);
    EXPECT_TRUE(store.hasAcknowledged(UnofficialConnectorKind::chatGptOAuth));
    EXPECT_FALSE(store.hasAcknowledged(UnofficialConnectorKind::claudeAiCookie));
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    // The literal key pins the storage format: consent already saved under it would no longer be
    // found if the prefix or the kind's raw value changed.
    EXPECT_EQ(defaults.boolValue(QStringLiteral("corvane.unofficialConnectorDisclosure.accepted.chatgpt_oauth")), true);
    // A second kind is accepted first, so that the reset has more than one entry to clear.
    store.acknowledge(UnofficialConnectorKind::betaWebViewCookie);
    store.resetAll();
    for (auto kind : allUnofficialConnectorKinds()) EXPECT_FALSE(store.hasAcknowledged(kind));
}

TEST_F(ShellSettingsTest, DisclosureEscapeCancelsAndReturnAccepts) {
    // The counters live outside both views, so the totals carry over from the first dialog to the
    // second.
    int cancelled = 0, accepted = 0;
    {
        // The inner scope destroys this dialog before the next one opens, leaving a single window
        // to receive the keys.
        UnofficialConnectorDisclosureView view([&] { ++cancelled; }, [&] { ++accepted; });
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::keyClick(&view, Qt::Key_Escape);
        EXPECT_EQ(cancelled, 1);
        EXPECT_EQ(accepted, 0);
    }
    UnofficialConnectorDisclosureView view([&] { ++cancelled; }, [&] { ++accepted; });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    // Still one: neither destroying the first view nor accepting in the second may report a
    // cancel.
    EXPECT_EQ(cancelled, 1);
    EXPECT_GE(view.minimumWidth(), 520);
}

TEST_F(ShellSettingsTest, DisclosureIsPolishUnderAPolishInterface) {
    // The probe is set up before the view because the view looks up its texts while it is being
    // built.
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    UnofficialConnectorDisclosureView view([] {}, [] {});
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Nieoficjalne połączenie"));
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("connectAnyway"))->text(), QStringLiteral("Połącz mimo to"));
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("footerCancel"))->text(), QStringLiteral("Anuluj"));
    QStringList texts;
    for (auto* label : view.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("Corvane nigdy nie czyta Twoich rozmów.")))
        << texts.join('\n').toStdString();
    // Comparing the joined list with an empty string, rather than testing for emptiness, prints
    // the untranslated texts when this fails.
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

// The offer needs a second launch, no earlier answer, and autostart not being on already. Launch 1
// shows nothing, launch 2 shows it, and an answer silences it until the state is reset.
TEST_F(ShellSettingsTest, StartAtLoginOfferFollowsCountAndAnswer) {
    using namespace AutostartPromptState;
    EXPECT_EQ(launchCount(), 0);
    EXPECT_EQ(recordLaunch(), 1);
    EXPECT_FALSE(shouldShow(launchCount(), hasResponded(), false));
    EXPECT_EQ(recordLaunch(), 2);
    EXPECT_TRUE(shouldShow(launchCount(), hasResponded(), false));
    EXPECT_FALSE(shouldShow(launchCount(), hasResponded(), true)) << "already on";
    markResponded();
    EXPECT_FALSE(shouldShow(launchCount(), hasResponded(), false));
    reset();
    EXPECT_EQ(launchCount(), 0);
    EXPECT_FALSE(hasResponded());
}

TEST_F(ShellSettingsTest, StartAtLoginWritesTheAutostartEntryInTheConfigFolder) {
    const auto config = makeTempDir("xdg-config");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(AutostartService::status(), LoginItemStatus::notRegistered);
    // The return value tests false on success, hence ASSERT_FALSE both for switching on and for
    // switching off. The temporary config folder keeps the entry out of the user's real autostart
    // folder.
    ASSERT_FALSE(AutostartService::setEnabled(true));
    EXPECT_TRUE(std::filesystem::exists(config / "autostart" / "dev.fennory.corvane.desktop"));
    EXPECT_TRUE(AutostartService::isEnabled());
    ASSERT_FALSE(AutostartService::setEnabled(false));
    EXPECT_FALSE(std::filesystem::exists(config / "autostart" / "dev.fennory.corvane.desktop"));
    ::unsetenv("XDG_CONFIG_HOME");
}

// ---- updates ----

struct SigningKey {
    // The key pointer is null when this body runs, so key generation allocates a new key into it.
    // Freeing the context afterwards leaves that key intact.
    SigningKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(key); }
    // An Ed25519 public key is 32 raw bytes, which become 44 characters of base64, the form handed
    // to the controller.
    QString publicBase64() const {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &size);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), static_cast<int>(size)).toBase64());
    }
    QByteArray sign(const QByteArray& payload) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 hashes internally, so no digest may be named, and the message has to be signed
        // in one call instead of in pieces.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        unsigned char sig[64];
        // Goes in as the buffer's capacity and comes back as the number of bytes written, 64 for
        // Ed25519.
        size_t size = sizeof sig;
        EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(payload.constData()),
                       static_cast<size_t>(payload.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char*>(sig), static_cast<int>(size));
    }
    EVP_PKEY* key = nullptr;
};

TEST(UpdaterControllerTest, WithoutAKeyNothingIsPossible) {
    test::application();
    EXPECT_TRUE(UpdaterController::buildSigningKey().isEmpty()) << "builds carry no key by default";
    UpdaterController controller;
    EXPECT_FALSE(controller.canCheckForUpdates());
    EXPECT_FALSE(controller.updaterStarted());
    int fed = 0;
    controller.setFeed([&] {
        ++fed;
        return std::optional<UpdateOffer>();
    });
    EXPECT_FALSE(controller.checkForUpdates());
    // The check has to give up before it asks the feed, not merely reject what the feed returns.
    EXPECT_EQ(fed, 0);
}

TEST(UpdaterControllerTest, OnlySignedOffersAreOpened) {
    test::application();
    SigningKey signer;
    // A valid key that the controller was not given, so its signatures are well formed but must
    // still be refused.
    SigningKey stranger;
    UpdaterController controller(signer.publicBase64(), /*underTestHost=*/true);
    EXPECT_TRUE(controller.canCheckForUpdates());
    EXPECT_FALSE(controller.updaterStarted()) << "never started under the test host";

    const QByteArray payload("corvane-2.0.tar");
    // One good offer and three ways to fail: a payload changed after signing, a signature by
    // another key, and no signature. The version strings tell them apart in the opened list.
    std::vector<UpdateOffer> offers{
        {"2.0", payload, signer.sign(payload)},
        {"2.0-tampered", payload + "x", signer.sign(payload)},
        {"2.0-foreign", payload, stranger.sign(payload)},
        {"2.0-empty", payload, QByteArray()},
    };
    std::size_t next = 0;
    // Each check consumes the next offer, so the four calls below must match the list in number
    // and order.
    controller.setFeed([&] { return std::optional(offers[next++]); });
    QStringList opened;
    controller.setOpener([&](const UpdateOffer& offer) { opened << offer.version; });
    EXPECT_TRUE(controller.checkForUpdates());
    EXPECT_FALSE(controller.checkForUpdates());
    EXPECT_FALSE(controller.checkForUpdates());
    EXPECT_FALSE(controller.checkForUpdates());
    EXPECT_EQ(opened, QStringList{QStringLiteral("2.0")});
    // A key that cannot be decoded gives a plain refusal, even with a genuine signature beside it.
    EXPECT_FALSE(verifyUpdateSignature(QStringLiteral("not base64!"), payload, signer.sign(payload)));
}

}  // namespace
}  // namespace corvane
