// The Claude.ai and beta connection rules without a display: the cookie
// domain rule, the cookie check's decision and log lines, the paste sheet's
// model, the beta table, the coming-soon gate and the payload rule.
#include "shared/connect/BetaConnect.h"
#include "shared/connect/ClaudeAiConnect.h"
#include "shared/connect/PasteClaudeAiCookie.h"
#include "shared/connect/TokenChecks.h"
#include "shared/connect/tests/connect_test_support.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/store/ProviderStore.h"
#include "testing/https_test_server.h"

namespace corvane {
namespace {

using testing::ConnectModelTest;

TEST(ClaudeCookieDomain, ServiceHostAndSubdomainsOnly) {
    const struct {
        const char* domain;
        bool taken;
    } cases[] = {{"claude.test", true},       {".claude.test", true},  {"api.claude.test", true},
                 {"CLAUDE.TEST", true},       {"xclaude.test", false}, {"claude.test.evil", false},
                 {"evil.test", false},        {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(cookieBelongsToService(c.domain, "claude.test"), c.taken) << c.domain;
}

TEST(ClaudeCookieCheck, TakesTheFirstExactNamesOfTheServiceAndLogsNoValue) {
    const QString host = "claude.test";
    std::vector<BrowserCookieRecord> cookies = {
        {"sessionKey", "look-alike-value", "xclaude.test", "/"},
        {"SessionKey", "case-value", "claude.test", "/"},
        {"sessionKey", "first-value", ".claude.test", "/"},
        {"sessionKey", "second-value", "api.claude.test", "/"},
        {"auth_token", "other-value", "idp.test", "/"},
        {"colorkey", "c", "idp.test", "/"},
    };
    ClaudeCookieCheck check = evaluateClaudeCookies(cookies, host);
    EXPECT_TRUE(check.waiting);
    EXPECT_FALSE(check.capture);

    cookies.push_back({"lastActiveOrg", "", "claude.test", "/"});
    check = evaluateClaudeCookies(cookies, host);
    EXPECT_FALSE(check.waiting);  // present but empty: no report, try again
    EXPECT_FALSE(check.capture);

    cookies.back().value = "org-value";
    check = evaluateClaudeCookies(cookies, host);
    ASSERT_TRUE(check.capture);
    EXPECT_EQ(check.capture->first, "first-value");
    EXPECT_EQ(check.capture->second, "org-value");
    ASSERT_GE(check.logLines.size(), 4u);
    EXPECT_EQ(check.logLines[0].second,
              "checkCookies: claude_cookies=[SessionKey@claude.test,lastActiveOrg@claude.test,sessionKey@.claude.test,"
              "sessionKey@api.claude.test] total=7");
    EXPECT_EQ(check.logLines[1].second, "other-domain session-like cookies: [auth_token@idp.test,sessionKey@xclaude.test]");
    for (const auto& [level, line] : check.logLines)
        for (const char* value : {"first-value", "org-value", "other-value", "case-value"})
            EXPECT_EQ(line.find(value), std::string::npos) << line;
}

TEST(ClaudeCookieCheck, ScriptTextsAreCutAndCleaned) {
    EXPECT_EQ(sanitizedScriptText(QVariant()), "?");
    EXPECT_EQ(sanitizedScriptText(QVariant(5)), "?");
    EXPECT_EQ(sanitizedScriptText(QString("a\nb\x1b[31mc")), "ab[31mc");
    EXPECT_EQ(sanitizedScriptText(QString(300, 'x')).size(), 200);
    EXPECT_TRUE(isLoginAddress(QUrl("https://claude.test/LOGIN?x=1")));
    EXPECT_FALSE(isLoginAddress(QUrl("https://claude.test/new")));
    EXPECT_EQ(hostAndPath(QUrl()), "??");
    EXPECT_EQ(hostAndPath(QUrl("https://claude.test")), "claude.test?");
}

TEST(ClaudeStatusRow, TextsPerStatus) {
    EXPECT_EQ(claudeStatusRow(ConnectStatus::loadingPage(), "claude.ai").text, QString("Loading claude.ai") + QChar(0x2026));
    EXPECT_TRUE(claudeStatusRow(ConnectStatus::loadingPage(), "claude.ai").icon.isEmpty());
    EXPECT_EQ(claudeStatusRow(ConnectStatus::error("Keychain: x"), "claude.ai").text, "Capture failed: Keychain: x");
    ClaudeWebSettings s;
    EXPECT_EQ(s.clearingList().size(), 11);
    EXPECT_EQ(s.clearingList().first(), "claude.ai");
    EXPECT_EQ(s.loginURL(), QUrl("https://claude.ai/login"));
}

TEST(ClaudePayloadPolicy, AnyFigureCounts) {
    using ClaudeUsagePayloadPolicy::hasUsableUsage;
    EXPECT_FALSE(hasUsableUsage(std::nullopt, std::nullopt, 0));
    EXPECT_FALSE(hasUsableUsage(std::nullopt, std::nullopt, -1));
    EXPECT_TRUE(hasUsableUsage(0.0, std::nullopt, 0));
    EXPECT_TRUE(hasUsableUsage(std::nullopt, 12.0, 0));
    EXPECT_TRUE(hasUsableUsage(std::nullopt, std::nullopt, 1));
}

const QString kPrefix = QString::fromLatin1(claude_prefix::session);
const QString kOrg = QStringLiteral("a1b2c3d4-0000-4abc-9def-0123456789ab");

TEST(SessionKeyShape, FortyCharactersWithAPrefix) {
    EXPECT_FALSE(isLikelySessionKey(kPrefix + QString(26, 'a')));  // 39
    EXPECT_TRUE(isLikelySessionKey(kPrefix + QString(27, 'a')));   // 40
    EXPECT_TRUE(isLikelySessionKey("  " + QString::fromLatin1(claude_prefix::general) + QString(33, 'b') + "\n"));
    EXPECT_FALSE(isLikelySessionKey(QString(60, 'c')));
}

class PasteCookie : public ConnectModelTest {
protected:
    void SetUp() override {
        ConnectModelTest::SetUp();
        ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
        ::setenv("CORVANE_TEST_CLAUDE_AI_BASE_URL", server.baseUrl().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("CORVANE_TEST_CA_FILE");
        ::unsetenv("CORVANE_TEST_CLAUDE_AI_BASE_URL");
        ConnectModelTest::TearDown();
    }

    // The organisation list the service answers for a session cookie alone.
    testing::HttpsTestServer server;
    PasteCredentialModel model{claudeAiCookiePaste(), credentials, refresh.runner(), delays.delayedCall(),
                               claudeOrganizationFinder(findClaudeAiOrganization)};
};

TEST_F(PasteCookie, WatcherTakesTheOpeningClipboardAndUpperCaseOrgKeepsSaveOff) {
    const QString cookie = kPrefix + QString(40, 'k');
    model.startClipboardWatcher(cookie);
    EXPECT_EQ(model.credential(), cookie);
    model.clearCredential();
    model.checkClipboard(cookie);
    EXPECT_TRUE(model.credential().isEmpty());
    model.checkClipboard(kPrefix + QString(26, 'a'));  // 39: ignored
    EXPECT_TRUE(model.credential().isEmpty());
    model.checkClipboard(" " + cookie + "x\n");
    EXPECT_EQ(model.credential(), cookie + "x");
    EXPECT_EQ(model.status(), PasteStatus::detected());
    EXPECT_EQ(model.banner().text, "Cookie detected in clipboard — pasted for you. Click Save.");
    // The id may stay empty (Save finds it); a typed one is still checked.
    EXPECT_TRUE(model.canSave());
    EXPECT_EQ(model.footerHint(), "Ready — click Save; Corvane finds your organization");
    model.setOwnerId(kOrg.toUpper());
    EXPECT_FALSE(model.canSave());
    EXPECT_EQ(model.footerHint(), "The organization ID must be a UUID (8-4-4-4-12 hex), or leave it empty");
    model.setOwnerId(kOrg);
    EXPECT_TRUE(model.canSave());
    EXPECT_EQ(model.footerHint(), "Ready — click Save");
    model.clearCredential();
    EXPECT_EQ(model.characterCount(), "0 chars");
    EXPECT_EQ(model.status(), PasteStatus::waitingForCopy());
    // Typed into the field, it is not said to come from the clipboard.
    model.setCredential(cookie);
    EXPECT_EQ(model.status(), PasteStatus::entered());
    EXPECT_EQ(model.banner().text, "Session cookie entered. Click Save.");
}

TEST_F(PasteCookie, AFailingFirstWriteLeavesTheOrgUnwritten) {
    KeychainVault::write(claude_keys::orgId, "old-org");
    credentials->failAt = 0;
    model.setCredential(kPrefix + QString(40, 'k'));
    model.setOwnerId(kOrg);
    model.save();
    spinUntil([&] { return !model.saving(); });
    EXPECT_EQ(credentials->calls(), std::vector<std::string>{"write claude_ai_session_cookie (failed)"});
    EXPECT_EQ(KeychainVault::read(claude_keys::orgId), "old-org");
    EXPECT_EQ(model.validationError(), "Keyring write failed: the keyring is locked \u2014 unlock it and try again");
    EXPECT_EQ(model.status(), PasteStatus::error("Failed to save to the keyring: the keyring is locked \u2014 unlock it and try again"));
    EXPECT_TRUE(model.canSave());

    credentials->failAt.reset();
    model.save();
    spinUntil([&] { return refresh.runs == 1; });
    EXPECT_EQ(KeychainVault::read(claude_keys::orgId), kOrg.toStdString());
    EXPECT_EQ(model.status(), PasteStatus::savedSuccess());
    EXPECT_TRUE(delays.calls.empty());  // closes 1.4 s after the refresh, not after the writes
    refresh.finishAll();
    EXPECT_EQ(delays.delays(), std::vector<int>{1400});
}

// Save with the id left empty: the organisation list, asked for with the
// cookie alone, names two; the one with a subscription is stored, and the
// sheet says which it took.
TEST_F(PasteCookie, AnEmptyOrgIdIsFoundOnSaveAmongTwoOrganisations) {
    server.on("GET", "/api/organizations",
              testing::ScriptedResponse::json(
                  200, R"([{"uuid":"aaaaaaaa-0000-4000-8000-000000000001","name":"Console",)"
                       R"("rate_limit_tier":"auto_api_evaluation","capabilities":["api"]},)"
                       R"({"uuid":"bbbbbbbb-0000-4000-8000-000000000002","name":"Ann's team",)"
                       R"("rate_limit_tier":"default_claude_max_20x","capabilities":["chat","claude_max"]}])"));
    const QString cookie = kPrefix + QString(40, 'k');
    model.setCredential(cookie);
    ASSERT_TRUE(model.canSave());
    model.save();
    EXPECT_TRUE(model.saving());
    EXPECT_EQ(model.footerHint(), "Finding your organization…");
    spinUntil([&] { return refresh.runs == 1; });

    ASSERT_EQ(server.requestsFor("/api/organizations").size(), 1u);
    EXPECT_EQ(server.requestsFor("/api/organizations")[0].header("Cookie"), "sessionKey=" + cookie.toStdString());
    EXPECT_EQ(credentials->calls(),
              (std::vector<std::string>{"write claude_ai_session_cookie", "write claude_ai_org_id"}));
    EXPECT_EQ(KeychainVault::read(claude_keys::orgId), "bbbbbbbb-0000-4000-8000-000000000002");
    EXPECT_EQ(model.ownerId(), "bbbbbbbb-0000-4000-8000-000000000002");
    EXPECT_EQ(model.ownerIdNote(),
              QStringLiteral("Your account has 2 organizations; using “Ann's team”, the only one with a subscription."));
    EXPECT_EQ(model.status(), PasteStatus::savedSuccess());
    // The banner says it too: the note under the field may be scrolled away.
    EXPECT_TRUE(model.banner().text.startsWith(*model.ownerIdNote())) << model.banner().text.toStdString();
    EXPECT_FALSE(model.validationError());
    refresh.finishAll();
    EXPECT_EQ(delays.delays(), std::vector<int>{1400});

    // A typed id is used as typed: no look-up.
    model.setOwnerId(kOrg);
    EXPECT_FALSE(model.ownerIdNote());
    model.save();
    spinUntil([&] { return refresh.runs == 2; });
    EXPECT_EQ(server.requestsFor("/api/organizations").size(), 1u);
    EXPECT_EQ(KeychainVault::read(claude_keys::orgId), kOrg.toStdString());
}

// A look-up that finds nothing writes nothing and says why and where the id
// is; Save is available again.
TEST_F(PasteCookie, ALookUpThatFindsNoOrganisationWritesNothing) {
    struct Row {
        const char* name;
        testing::ScriptedResponse answer;
        const char* failure;
    };
    const Row rows[] = {
        {"cookie refused", testing::ScriptedResponse::json(401, R"({"error":"unauthorized"})"),
         "Claude.ai did not accept this cookie, so your organization could not be found. Copy sessionKey again."},
        {"empty list", testing::ScriptedResponse::json(200, "[]"),
         "Claude.ai did not name an organization for this cookie. You can paste the ID yourself: the value of the "
         "lastActiveOrg cookie in the same DevTools list."},
    };
    model.setCredential(kPrefix + QString(40, 'k'));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.on("GET", "/api/organizations", row.answer);
        model.save();
        spinUntil([&] { return !model.saving(); });
        EXPECT_EQ(model.validationError(), QString::fromUtf8(row.failure));
        EXPECT_TRUE(credentials->calls().empty());
        EXPECT_TRUE(model.ownerId().isEmpty());
        EXPECT_TRUE(model.canSave());
        EXPECT_EQ(refresh.runs, 0);
    }
}

TEST(BetaTable, ThirteenSlugsAndTheirAccounts) {
    ASSERT_EQ(SubscriptionConnectConfig::tableSlugs().size(), 13);
    EXPECT_EQ(vaultKeyComponent("__Secure-1PSID"), "__secure_1psid");
    EXPECT_EQ(vaultKeyComponent("connect.sid"), "connect_sid");
    EXPECT_EQ(vaultKeyComponent(QString::fromUtf8("Ñame x")), QString::fromUtf8("ñame_x"));
    const auto gemini = SubscriptionConnectConfig::forSlug("gemini-subscription");
    EXPECT_EQ(gemini.vaultKeyPrefix + "_" + vaultKeyComponent(gemini.cookieNames[0]), "gemini_subscription___secure_1psid");
    EXPECT_EQ(SubscriptionConnectConfig::forSlug("you-subscription").name.size(), 11);
    const auto unknown = SubscriptionConnectConfig::forSlug("Gemini-subscription");
    EXPECT_EQ(unknown.name, "Provider");
    EXPECT_EQ(unknown.vaultKeyPrefix, "unknown");
    EXPECT_TRUE(unknown.cookieNames.isEmpty());
}

TEST(BetaTable, TimeOutTextInBothLanguages) {
    EXPECT_EQ(betaTimeOutText(false), "Couldn't find the expected session — the cookie name may have changed. Use Report Issue.");
    EXPECT_EQ(betaTimeOutText(true), QString::fromUtf8("Nie znaleziono oczekiwanej sesji — nazwa cookie mogła się "
                                                       "zmienić. Użyj Report Issue."));
    EXPECT_EQ(betaStatusRow(SubscriptionConnectStatus::timedOut(), true).text, betaTimeOutText(true));
}

TEST(BetaCapture, OneExpectedNameEndsCaptureAndNinetySecondsEndWaiting) {
    using Clock = BetaCookieCapture::Clock;
    const auto t0 = Clock::now();
    BetaCookieCapture capture(SubscriptionConnectConfig::forSlug("grok-subscription"));
    auto out = capture.evaluate({{"other", "v", "grok.com", "/"}}, t0);
    EXPECT_EQ(out.kind, BetaCookieCapture::Outcome::Kind::waiting);
    EXPECT_EQ(out.logLine, "cookie poll Grok: matched=0 expected=2");
    EXPECT_EQ(capture.evaluate({}, t0 + std::chrono::seconds(89)).kind, BetaCookieCapture::Outcome::Kind::waiting);
    EXPECT_EQ(capture.evaluate({}, t0 + std::chrono::seconds(90)).kind, BetaCookieCapture::Outcome::Kind::timedOut);
    EXPECT_EQ(capture.evaluate({{"ct0", "v", "x", "/"}}, t0 + std::chrono::seconds(91)).kind,
              BetaCookieCapture::Outcome::Kind::ignored);

    BetaCookieCapture second(SubscriptionConnectConfig::forSlug("grok-subscription"));
    out = second.evaluate({{"ct0", "a", "grok.com", "/"}, {"x", "b", "grok.com", "/"}, {"ct0", "c", "api.grok.com", "/"}}, t0);
    ASSERT_EQ(out.kind, BetaCookieCapture::Outcome::Kind::captured);
    const auto steps = betaSessionSteps(SubscriptionConnectConfig::forSlug("grok-subscription"), out.matched);
    EXPECT_EQ(steps, (std::vector<CredentialStep>{CredentialStep::write("grok_subscription_session_cookie", "ct0=a; ct0=c"),
                                                  CredentialStep::write("grok_subscription_ct0", "a"),
                                                  CredentialStep::write("grok_subscription_ct0", "c")}));
}

TEST_F(PasteCookie, BetaGateShowsComingSoonForEveryTableSlug) {
    ProviderStore::Options options;
    options.stateURL = testDirectory() / "state.json";
    options.writer = [](const CorvanePersistedState&) { return true; };
    ProviderStore store(std::move(options));
    std::vector<Provider> providers;
    for (const QString& slug : SubscriptionConnectConfig::tableSlugs()) {
        ProviderInit init;
        init.slug = slug.toStdString();
        providers.push_back(Provider(init));
    }
    ProviderInit claude;
    claude.slug = "claude-subscription";
    providers.push_back(Provider(claude));
    store.setProviders(providers);
    for (const QString& slug : SubscriptionConnectConfig::tableSlugs())
        EXPECT_EQ(betaSignInProvider(store, slug), nullptr) << slug.toStdString();
    EXPECT_NE(betaSignInProvider(store, "claude-subscription"), nullptr);
    EXPECT_EQ(betaSignInProvider(store, "openai-api"), nullptr);  // no record
    store.persistenceCoordinator().drain();
}

TEST(ReportCut, AtMost240UnitsOnAGraphemeBoundary) {
    EXPECT_EQ(cutForReport(QString(240, 'a')), QString(240, 'a'));
    EXPECT_EQ(cutForReport(QString(241, 'a')), QString(240, 'a') + QChar(0x2026));
    EXPECT_EQ(cutForReport(QString(239, 'a') + QString::fromUtf8("😀")), QString(239, 'a') + QChar(0x2026));
}

}  // namespace
}  // namespace corvane
