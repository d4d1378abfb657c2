// The ChatGPT token paste sheet's model: the clipboard watcher, field
// reactions, validation and the save sequence.
#include "shared/connect/PasteChatGptToken.h"
#include "shared/connect/tests/connect_test_support.h"
#include <QTranslator>

namespace corvane {
namespace {

using testing::ConnectModelTest;

const QString kToken = QString(60, 'x') + QStringLiteral(".eyJhbGciOiJSUzI1NiJ9.sig");  // 85 characters
const QString kAccount = QStringLiteral("a1b2c3d4-0000-4abc-9def-0123456789ab");

class PasteToken : public ConnectModelTest {
protected:
    PasteCredentialModel model{chatGptTokenPaste(), credentials, refresh.runner(), delays.delayedCall()};
};

TEST_F(PasteToken, WatcherTakesWhatWasThereAndEveryCopyOfALikelyToken) {
    // Copied before the sheet opened: taken when it opens.
    model.startClipboardWatcher(kToken);
    EXPECT_EQ(model.credential(), kToken);
    EXPECT_EQ(model.status(), PasteStatus::detected());
    model.clearCredential();
    model.checkClipboard(kToken);  // a tick: nothing changed on the clipboard
    EXPECT_TRUE(model.credential().isEmpty());
    model.checkClipboard(kToken, true);  // copied again, the same text
    EXPECT_EQ(model.credential(), kToken);
    model.clearCredential();
    model.startClipboardWatcher(QString(79, 'a'));  // no likely token: nothing
    EXPECT_TRUE(model.credential().isEmpty());
    EXPECT_EQ(model.status(), PasteStatus::waitingForCopy());

    for (const QString& ignored : {QString(79, 'a'), QString(50, 'a') + " words", QString("{\"access\":\"" + kToken + "\"}"),
                                   "\"" + kToken + "\""}) {
        model.checkClipboard(ignored);
        EXPECT_TRUE(model.credential().isEmpty()) << ignored.toStdString();
    }
    model.checkClipboard(std::nullopt);  // an image: nothing
    EXPECT_EQ(model.lastClipboardSnapshot(), "\"" + kToken + "\"");

    model.checkClipboard("\n  " + kToken + "\r\n");
    EXPECT_EQ(model.credential(), kToken);
    EXPECT_EQ(model.status(), PasteStatus::detected());

    // Edited by hand: the same clipboard text is not put back.
    model.setCredential(kToken.left(70));
    model.checkClipboard("\n  " + kToken + "\r\n");
    EXPECT_EQ(model.credential(), kToken.left(70));
    // Shortened below 80: the banner stays, Save does not.
    EXPECT_EQ(model.status(), PasteStatus::detected());
    EXPECT_FALSE(model.canSave());
    EXPECT_EQ(model.footerHint(), "First paste the OpenAI sign-in token");
    EXPECT_EQ(model.characterCount(), "70 chars");

    model.clearCredential();
    EXPECT_EQ(model.status(), PasteStatus::waitingForCopy());
    EXPECT_TRUE(model.credential().isEmpty());
}

TEST_F(PasteToken, AccountIdDecidesSaveTogetherWithTheToken) {
    model.setCredential(kToken);
    EXPECT_TRUE(model.canSave());
    EXPECT_EQ(model.footerHint(), "Ready — click Save");
    // The hint names what is missing: the token is there, the id is not usable.
    model.setOwnerId(kAccount.toUpper());
    EXPECT_FALSE(model.canSave());
    EXPECT_EQ(model.footerHint(), "The account ID must be a UUID (8-4-4-4-12 hex), or leave it empty");
    model.setOwnerId("  " + kAccount + " ");
    EXPECT_TRUE(model.canSave());
    EXPECT_EQ(model.characterCount(), "85 chars");
}

// The pasted length counts as a person counts, in English and in each of
// Polish's three forms.
TEST_F(PasteToken, TheLengthCountsInEachLanguagesForms) {
    const struct {
        int length;
        const char* english;
        const char* polish;
    } cases[] = {{1, "1 char", "1 znak"}, {2, "2 chars", "2 znaki"}, {5, "5 chars", "5 znaków"},
                 {22, "22 chars", "22 znaki"}, {85, "85 chars", "85 znaków"}};
    for (const auto& c : cases) {
        model.setCredential(QString(c.length, 'a'));
        EXPECT_EQ(model.characterCount(), c.english);
    }
    // The Polish texts for this case only: the cases after it read English.
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(":/i18n/corvane_pl.qm")));
    QCoreApplication::installTranslator(&polish);
    for (const auto& c : cases) {
        model.setCredential(QString(c.length, 'a'));
        EXPECT_EQ(model.characterCount(), QString::fromUtf8(c.polish));
    }
    QCoreApplication::removeTranslator(&polish);
}

TEST_F(PasteToken, ValidationMessagesStayUntilAFieldChanges) {
    model.setCredential(QString(40, 'a') + " " + QString(40, 'a'));
    model.save();
    EXPECT_EQ(model.validationError(), "Token doesn't look valid (expected at least 80 characters, no spaces).");
    EXPECT_FALSE(model.saving());
    model.setCredential(kToken);
    EXPECT_EQ(model.validationError(), std::nullopt);
    model.setOwnerId("not-a-uuid");
    model.save();
    EXPECT_EQ(model.validationError(), "Account ID must be a UUID (8-4-4-4-12 hex) or left empty.");
    model.setOwnerId("");
    EXPECT_EQ(model.validationError(), std::nullopt);
    EXPECT_TRUE(credentials->calls().empty());
    EXPECT_EQ(refresh.runs, 0);
}

TEST_F(PasteToken, SaveStoresTrimmedValuesRemovesTheRefreshTokenThenRefreshesAndCloses) {
    KeychainVault::write("chatgpt_refresh_token", "old-refresh");
    KeychainVault::write("chatgpt_account_id", "old-account");
    bool dismissed = false;
    QObject::connect(&model, &PasteCredentialModel::dismissRequested, [&] { dismissed = true; });
    model.setCredential(" " + kToken + "\n");
    model.save();
    EXPECT_TRUE(model.saving());
    EXPECT_EQ(model.saveLabel(), "Saving…");
    spinUntil([&] { return refresh.runs == 1; });
    EXPECT_EQ(credentials->calls(), (std::vector<std::string>{"write chatgpt_access_token", "write chatgpt_account_id",
                                                              "remove chatgpt_refresh_token"}));
    EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), kToken.toStdString());
    EXPECT_EQ(KeychainVault::read("chatgpt_account_id"), "");  // empty text replaces the old id
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), std::nullopt);
    EXPECT_EQ(model.status(), PasteStatus::savedSuccess());
    EXPECT_TRUE(model.saving());  // until the refresh returns
    EXPECT_TRUE(delays.calls.empty());

    refresh.finishAll();
    EXPECT_FALSE(model.saving());
    EXPECT_EQ(delays.delays(), std::vector<int>{1400});
    EXPECT_FALSE(dismissed);
    delays.fire(1400);
    EXPECT_TRUE(dismissed);
}

TEST_F(PasteToken, KeychainFailureShowsBothTextsKeepsWhatWasStoredAndRunsNoRefresh) {
    KeychainVault::write("chatgpt_refresh_token", "old-refresh");
    credentials->failAt = 1;  // the account-id write
    model.setCredential(kToken);
    model.setOwnerId(kAccount);
    model.save();
    spinUntil([&] { return !model.saving(); });
    EXPECT_EQ(model.validationError(), "Keyring write failed: the keyring is locked \u2014 unlock it and try again");
    EXPECT_EQ(model.status(), PasteStatus::error("Failed to save to the keyring: the keyring is locked \u2014 unlock it and try again"));
    EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), kToken.toStdString());
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "old-refresh");
    EXPECT_EQ(refresh.runs, 0);
    EXPECT_TRUE(model.canSave());

    // Saving again without an edit leaves the earlier message in place.
    credentials->failAt.reset();
    model.save();
    EXPECT_EQ(model.validationError(), "Keyring write failed: the keyring is locked \u2014 unlock it and try again");
    spinUntil([&] { return refresh.runs == 1; });
    EXPECT_EQ(model.status(), PasteStatus::savedSuccess());
}

TEST(PasteTokenTexts, BannersAndRecoveryCommands) {
    EXPECT_EQ(pasteBanner(chatGptTokenPaste(), PasteStatus::detected()).text,
              "Token detected in clipboard — pasted for you. Verify and click Save.");
    EXPECT_EQ(pasteBanner(chatGptTokenPaste(), PasteStatus::error("boom")).background, (ConnectTint{ConnectTint::Color::systemRed, 0.12}));
    EXPECT_EQ(pasteBanner(chatGptTokenPaste(), PasteStatus::waitingForCopy()).symbol, "doc.on.clipboard");
    EXPECT_EQ(recoveryCommands(false).newCodex, "jq -r .access ~/.codex/auth.json | xclip -selection clipboard");
    EXPECT_EQ(recoveryCommands(true).olderCodex,
              "python3 -c \"import json,sys;d=json.load(open('\"$HOME\"'+'/.codex/auth.json'));"
              "print(d['tokens']['access_token'])\" | wl-copy");
}

}  // namespace
}  // namespace corvane
