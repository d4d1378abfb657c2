/*
 * Checks that texts built by the connect models come out in Polish. One test installs the
 * translations on an application object and reads the key families' texts directly. The fixture
 * test drives a token model and a cookie model through hints, counters, refused input and a failed
 * store, with a lookup probe standing by. Each step leaves the model in a state where just one
 * refusal can explain the text that is compared.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/connect/PasteChatGptToken.h"
#include "shared/connect/PasteClaudeAiCookie.h"
#include "shared/connect/PasteKey.h"
#include "shared/connect/TokenChecks.h"
#include "shared/connect/tests/connect_test_support.h"
#include "shared/model/Localization.h"
#include "testing/polish_lookup_probe.h"
#include "translations/Translations.h"

using namespace corvane;

// The key sheet's model texts are filed under the sheet's context in the
// Polish table, not under the model class's own.
TEST(ConnectPolishTextsTest, KeySheetTextsAreLookedUpUnderTheSheetsContext) {
    // QCoreApplication keeps a reference to argc, so these locals are declared ahead of app and
    // outlive it.
    int argc = 1;
    char name[] = "connect_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // The language is forced before the translations are installed, and the override is cleared at
    // the end so that it does not carry over to later tests.
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    const KeyFamilyTexts anthropic = PasteKeyModel::familyTexts("anthropic");
    EXPECT_EQ(anthropic.why,
              QStringLiteral("Corvane potrzebuje klucza rozliczeniowego/administratora Anthropic, aby odczytać wydatki."));
    ASSERT_TRUE(anthropic.technicalDetails.has_value());
    EXPECT_TRUE(anthropic.technicalDetails->startsWith(QStringLiteral("Wydatki Anthropic są odczytywane")));
    EXPECT_TRUE(PasteKeyModel::familyTexts("other").why.startsWith(QStringLiteral("Corvane potrzebuje klucza")));
    setPolishLanguageOverride(std::nullopt);
}

// The paste sheets' models build their footer, button, counter and refusal
// texts in their own members; all of them are the sheet's, so under Polish
// each is answered by the table (none falls back to English).
class PasteSheetPolishTest : public corvane::testing::ConnectModelTest {};

TEST_F(PasteSheetPolishTest, TokenAndCookieModelTextsComeFromTheirSheetsContext) {
    // The probe comes before the models so that it is in place when they look up their first
    // texts.
    corvane::testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    const QString uuid = QStringLiteral("a1b2c3d4-0000-4abc-9def-0123456789ab");

    PasteCredentialModel token(chatGptTokenPaste(), credentials, refresh.runner(), delays.delayedCall());
    EXPECT_EQ(token.footerHint(), QStringLiteral("Najpierw wklej token logowania OpenAI"));
    EXPECT_EQ(token.saveLabel(), QStringLiteral("Zapisz"));
    // 40 + 1 + 40 gives 81 characters, which is long enough; the refusal below therefore comes
    // from the space.
    token.setCredential(QString(40, 'a') + " " + QString(40, 'a'));
    EXPECT_EQ(token.characterCount(), QStringLiteral("81 znaków"));
    token.save();
    EXPECT_EQ(token.validationError(),
              QStringLiteral("Token nie wygląda na prawidłowy (oczekiwano co najmniej 80 znaków, bez spacji)."));
    // 85 characters without a space pass the token check, so the next refusal is about the owner
    // ID.
    token.setCredential(QString(85, 't'));
    EXPECT_EQ(token.footerHint(), QStringLiteral("Gotowe — kliknij Zapisz"));
    token.setOwnerId(QStringLiteral("not-a-uuid"));
    token.save();
    EXPECT_TRUE(token.validationError()->startsWith(QStringLiteral("Identyfikator konta musi być")));
    // An empty owner ID is accepted, which lets save() get as far as the credential store and its
    // failure.
    token.setOwnerId(QString());
    credentials->failAt = 0;
    token.save();
    // The store's answer arrives after save() has returned, so the error is read once saving() has
    // dropped.
    spinUntil([&] { return !token.saving(); });
    EXPECT_EQ(token.validationError(), QStringLiteral("Zapis w pęku kluczy nie powiódł się: pęk kluczy jest "
                                                      "zablokowany — odblokuj go i spróbuj ponownie"));

    PasteCredentialModel cookie(claudeAiCookiePaste(), credentials, refresh.runner(), delays.delayedCall());
    EXPECT_EQ(cookie.footerHint(), QStringLiteral("Najpierw skopiuj sessionKey z przeglądarki"));
    EXPECT_EQ(cookie.saveLabel(), QStringLiteral("Zapisz"));
    EXPECT_EQ(cookie.characterCount(), QStringLiteral("0 znaków"));
    cookie.setCredential(QStringLiteral("short"));
    // The owner ID is valid here, so the short cookie value is what gets refused.
    cookie.setOwnerId(uuid);
    cookie.save();
    EXPECT_TRUE(cookie.validationError()->startsWith(QStringLiteral("Wartość ciasteczka nie wygląda na sessionKey")));
    cookie.setCredential(QString::fromLatin1(claude_prefix::session) + QString(40, 'k'));
    cookie.setOwnerId(QStringLiteral("not-a-uuid"));
    cookie.save();
    EXPECT_EQ(cookie.validationError(),
              QStringLiteral("Identyfikator organizacji musi być UUID (8-4-4-4-12 znaków szesnastkowych)."));

    // Read last, after all the texts above have been asked for; comparing with an empty list makes
    // a failure print the texts that had no answer.
    EXPECT_EQ(polish.unanswered(), QStringList{});
}

