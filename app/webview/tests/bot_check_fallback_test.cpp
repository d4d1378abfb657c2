// Claude.ai behind its bot check, in the real browser process: a loopback
// fake answers a request without the check's cookie with 403, "cf-mitigated:
// challenge" and a small page whose script sets that cookie and reloads,
// and answers with the figures once the cookie comes back. The connector
// alone meets the check; the refresh reads the same two documents through
// the embedded browser's profile, off screen, and closes it again, and the
// browser process ends.
#include "app/refresh/tests/refresh_test_support.h"

#include <QApplication>
#include <QWidget>

#include <csignal>
#include <future>
#include <optional>

#include "app/refresh/ClaudeSubscriptionRefresh.h"
#include "app/webview/BrowserCookieSource.h"
#include "app/webview/BrowserDocuments.h"
#include "app/webview/StoredProfileCookies.h"
#include "app/webview/tests/browser_test_support.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/model/ProviderFailure.h"
#include "shared/shell/AppLog.h"
#include "testing/diagnostics_lines.h"
#include "testing/english_locale.h"

namespace corvane {
namespace {

using testing::RecordedRequest;
using testing::ScriptedResponse;
using namespace std::chrono_literals;

constexpr const char* kUsagePath = "/api/organizations/org-1/usage";
constexpr const char* kOrgsPath = "/api/organizations";
constexpr const char* kClearance = "cv_clearance=passed";
constexpr const char* kPastedSession = "sk-ant-sid01-pasted";

// The check's own answer: it sets the clearance cookie and loads the page again.
const std::string kPassingScript =
    std::string("document.cookie = '") + kClearance + "; path=/; secure'; setTimeout(function () { location.reload(); }, 50);";

class BotCheckFallbackTest : public testing::RefreshTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "webview_bot_check_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        RefreshTest::SetUp();
        // The reading's limit is the test's, grown with the build: a reading
        // of the check through a browser process under the sanitizers took
        // the program's own 20 s whole.
        setReadingLimit(readingLimit());
        log_.emplace();
        useBrowser(testing::browserOptions(server.caCertificatePem(), {}));
        // A cookie pasted in the paste sheet: the keyring has it, the profile not.
        KeychainVault::write("claude_ai_session_cookie", kPastedSession);
        KeychainVault::write("claude_ai_org_id", "org-1");
        addProvider(ProviderKind::subscription, "claude-subscription").displayName = "Claude";
        useProviders();
    }
    // The browser, and the refresh that reads through it.
    void useBrowser(webview::EngineProcess::Options options) {
        refresher.reset();
        browserCookies = nullptr;
        browser_ = std::make_unique<webview::EngineProcess>(std::move(options));
        documents_ = std::make_unique<EmbeddedBrowserDocuments>([this] { return browser_.get(); }, profilePath());
        // The profile's cookies as the program's refresh reads them; the
        // service's cookies are the loopback address's here.
        profileCookies_ = std::make_unique<BrowserCookieSource>(
            [this] { return browser_.get(); }, profilePath(),
            webview::CookieWatch{{QStringLiteral("sessionKey"), QStringLiteral("lastActiveOrg")}, QStringLiteral("127.0.0.1")});
        browserCookies = profileCookies_.get();
        ProviderFamilyRegistry families;
        families.add(ProviderKind::subscription, "claude-subscription",
                     std::make_shared<ClaudeSubscriptionRefresh>(ClaudeSubscriptionRefresh::Calls::bindings(),
                                                                 "127.0.0.1", server.baseUrl()));
        auto deps = dependencies(std::move(families));
        deps.browserDocuments = documents_.get();
        refresher = std::make_unique<UsageRefresher>(deps);
    }
    void TearDown() override {
        refresher.reset();
        browserCookies = nullptr;
        browser_->shutDown(10s);
        // Every browser process ended as asked (a sanitizer's report ends one otherwise).
        EXPECT_EQ(browser_->processesEndedBadly(), 0) << browser_->lastEnding().value_or(webview::EngineProcess::Ending{}).description.toStdString();
        log_.reset();
        ::unsetenv("CORVANE_TEST_BROWSER_READ_MS");
        RefreshTest::TearDown();
    }
    QString profilePath() const { return QString::fromStdString((testDirectory() / "webview").string()); }
    static void setReadingLimit(std::chrono::milliseconds limit) {
        ::setenv("CORVANE_TEST_BROWSER_READ_MS", std::to_string(limit.count()).c_str(), 1);
    }
    // The program's own limit, as much longer as this build runs slower.
    static std::chrono::milliseconds readingLimit() { return testing::scaled(refresh::claudeBrowserReadLimit); }

    // The service: the figures for a request carrying the clearance cookie,
    // else the check's page with `script`.
    void serveBehindTheCheck(const std::string& script) {
        const auto behind = [script](std::string body) {
            return [script, body](const RecordedRequest& request) {
                if (request.header("Cookie").value_or("").find(kClearance) != std::string::npos)
                    return ScriptedResponse::json(200, body);
                return ScriptedResponse::botCheck(script);
            };
        };
        server.onHandler("GET", kUsagePath,
                         behind(R"({"five_hour":{"utilization":42,"resets_at":"2099-01-01T00:00:00Z"},)"
                                R"("seven_day":{"utilization":7}})"));
        server.onHandler("GET", kOrgsPath, behind(R"([{"uuid":"org-1","rate_limit_tier":"default_claude_max_20x"}])"));
    }
    bool logged(const std::string& needle) {
        const auto lines = log_->texts();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(needle) != std::string::npos; });
    }
    std::string logText() {
        std::string out;
        for (const auto& l : log_->texts()) out += l + "\n";
        return out;
    }
    const Provider& claude() { return store->providers().at(0); }

    std::unique_ptr<webview::EngineProcess> browser_;
    std::unique_ptr<EmbeddedBrowserDocuments> documents_;
    std::unique_ptr<BrowserCookieSource> profileCookies_;
    std::optional<testing::DiagnosticsLines> log_;
};

TEST_F(BotCheckFallbackTest, TheConnectorMeetsTheCheckAndTheBrowserReadsTheFigures) {
    // The refresh reads by the limit this build's cases are given, not by the
    // program's plain one (under the sanitizers that one ran out mid-read).
    EXPECT_EQ(refresh::claudeBrowserReadTimeLimit(), testing::scaled(refresh::claudeBrowserReadLimit));
    const testing::ScopedEnglishLocale english;
    serveBehindTheCheck(kPassingScript);

    // The connector alone gets the check.
    auto alone = std::async(std::launch::async, [] { return fetchClaudeAiUsageResult(kPastedSession, "org-1"); }).get();
    EXPECT_FALSE(alone.report);
    EXPECT_EQ(alone.errorKind, std::optional<std::string>("bot_check"));
    server.clearRequests();

    refreshOnce();
    ASSERT_FALSE(claude().claudeAiUsageError) << *claude().claudeAiUsageError << "\n" << logText();
    EXPECT_EQ(claude().windowStates.at("Current session (5h)").current, 42);
    EXPECT_EQ(claude().planTier, SubscriptionPlanTier::claudeMax20x);  // from the list the browser read
    EXPECT_TRUE(logged("claude refresh: claude.ai answered with its bot check; reading usage through the embedded browser"));
    EXPECT_TRUE(logged("claude refresh: read through the embedded browser: organizations_present=true"));

    // The same two documents only, and the browser's requests carry the
    // pasted session (set into the profile first) and the check's cookie.
    std::set<std::string> paths;
    bool cleared = false;
    for (const auto& r : server.requests()) {
        paths.insert(r.path);
        const std::string cookie = r.header("Cookie").value_or("");
        if (cookie.find(kClearance) == std::string::npos) continue;
        cleared = true;
        EXPECT_NE(cookie.find(std::string("sessionKey=") + kPastedSession), std::string::npos) << cookie;
        EXPECT_NE(cookie.find("lastActiveOrg=org-1"), std::string::npos) << cookie;
    }
    EXPECT_TRUE(cleared);
    EXPECT_EQ(paths, (std::set<std::string>{kUsagePath, kOrgsPath}));
    // Nothing had the profile open: it is closed again, and by the time the
    // refresh goes on, what it stores holds the check's cookie but not the
    // pasted session (a reading of the stored profile now, or a start after
    // quitting now, would take it for the browser's sign-in).
    EXPECT_EQ(browser_->openedPersistentSession(), nullptr);
    const auto read = readStoredProfileCookies(std::filesystem::path(profilePath().toStdString()), dateNow());
    const auto stored = [&read](const char* name) {
        return std::count_if(read.cookies.begin(), read.cookies.end(),
                             [name](const ProfileCookie& c) { return c.name == name; });
    };
    EXPECT_EQ(stored("cv_clearance"), 1) << read.problem;
    EXPECT_EQ(stored("sessionKey"), 0);
    EXPECT_EQ(stored("lastActiveOrg"), 0);
    // The reading was the browser's only work: its process ends, and the
    // engine was never in this one.
    testing::expectEndedCleanly(*browser_);
    EXPECT_FALSE(testing::mapsTheEngine());
}

// The reading answers only once the profile it closed is written out: the
// stored profile then holds what the service set and none of the pasted
// session, which the engine takes out in a later write than its additions.
// Several readings in a row, as one alone hits that gap only now and then.
TEST_F(BotCheckFallbackTest, AClosedReadingAnswersOnceItsRemovalsAreStored) {
    const auto storedNames = [this] {
        std::multiset<std::string> names;
        const auto read = readStoredProfileCookies(std::filesystem::path(profilePath().toStdString()), dateNow());
        for (const auto& c : read.cookies) names.insert(c.name);
        return names;
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string mark = "served" + std::to_string(round);
        server.onHandler("GET", kUsagePath, [mark](const RecordedRequest&) {
            return ScriptedResponse::with(
                200, {{"Content-Type", "application/json"}, {"Set-Cookie", mark + "=1; Path=/; Secure"}},
                R"({"five_hour":{"utilization":1}})");
        });
        BrowserDocumentReader::Request request;
        request.urls = {server.baseUrl() + kUsagePath};
        request.timeLimit = readingLimit();
        request.cookies = {{"sessionKey", kPastedSession, "127.0.0.1"}, {"lastActiveOrg", "org-1", "127.0.0.1"}};
        std::optional<std::multiset<std::string>> atAnswer;
        std::string problem;
        documents_->read(request, [&](BrowserDocumentReader::Outcome outcome) {
            problem = outcome.problem;
            atAnswer = storedNames();
        });
        spinUntil([&] { return atAnswer.has_value(); });
        ASSERT_EQ(problem, "");
        EXPECT_EQ(browser_->openedPersistentSession(), nullptr);
        EXPECT_EQ(atAnswer->count(mark), 1u);
        EXPECT_EQ(atAnswer->count("sessionKey"), 0u);
        EXPECT_EQ(atAnswer->count("lastActiveOrg"), 0u);
    }
}

// When the browser cannot get past the check either, the person reads the
// bot check's words, with no reconnect prompt; the log says why.
TEST_F(BotCheckFallbackTest, ACheckThatNeverPassesEndsWithinTheTimeLimit) {
    const testing::ScopedEnglishLocale english;
    struct Case {
        const char* name;
        std::string script;
        const char* why;
    };
    // Long enough for a browser process started on a loaded machine to load
    // the check's page within it.
    const auto limit = testing::scaled(4000ms);
    setReadingLimit(limit);
    const std::string notPassed =
        "embedded browser read failed: the bot check did not pass within " + std::to_string(limit.count()) + " ms";
    const Case cases[] = {
        {"no answer to the check", "", notPassed.c_str()},
        {"sent to another page", "location.href = '/login';",
         "embedded browser read failed: the page was sent to another address (127.0.0.1/login)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveBehindTheCheck(c.script);
        server.clearRequests();
        const auto started = std::chrono::steady_clock::now();
        refreshOnce();
        // The limit, the profile's close (2 s at most) and the refresh around
        // them; instrumented, the browser process starts and loads slower.
        EXPECT_LT(std::chrono::steady_clock::now() - started, limit + testing::scaled(5s));
        ASSERT_TRUE(claude().claudeAiUsageError);
        const auto failure = ProviderFailure::of(*claude().claudeAiUsageError);
        EXPECT_EQ(failure.text(), QStringLiteral("Claude.ai refused the automated request; Corvane will try again later."));
        EXPECT_FALSE(failure.asksToReconnect());
        EXPECT_TRUE(logged(c.why)) << logText();
        EXPECT_TRUE(server.requestsFor("/login").empty());
        EXPECT_EQ(browser_->openedPersistentSession(), nullptr);
    }
}

// A sheet shows the profile: the reading uses it and leaves it open. The
// pasted session does not stay in the profile (it would pass for the
// browser's sign-in and win over a later paste); the check's cookie does.
// A session the service rotated during the reading stays, and the next
// refresh stores it.
TEST_F(BotCheckFallbackTest, AProfileASheetShowsStaysOpenAndKeepsOnlyWhatTheServiceSet) {
    std::shared_ptr<webview::BrowserSession> session = browser_->persistentSession(profilePath());
    QWidget sheet;
    sheet.show();
    auto view = browser_->createView(session, {}, &sheet);
    view->widget()->show();
    const auto names = [&session] {
        std::map<std::string, std::string> out;
        const auto cookies = testing::cookiesOf(
            *session, {{QStringLiteral("sessionKey"), QStringLiteral("lastActiveOrg"), QStringLiteral("cv_clearance")}, {}});
        for (const auto& c : cookies) out[c.name.toStdString()] = c.value.toStdString();
        return out;
    };
    serveBehindTheCheck(kPassingScript);
    refreshOnce();
    EXPECT_FALSE(claude().claudeAiUsageError) << *claude().claudeAiUsageError << "\n" << logText();
    EXPECT_EQ(browser_->openedPersistentSession(), session.get());
    // The pasted cookies go one by one: each is awaited, not only the first.
    spinUntil([&] {
        const auto now = names();
        return now.count("sessionKey") == 0 && now.count("lastActiveOrg") == 0 && now.count("cv_clearance") == 1;
    });
    EXPECT_EQ(names().count("sessionKey"), 0u);
    EXPECT_EQ(names().count("lastActiveOrg"), 0u);
    EXPECT_EQ(names().count("cv_clearance"), 1u);

    server.onHandler("GET", kUsagePath, [](const RecordedRequest& request) {
        if (request.header("Cookie").value_or("").find(kClearance) == std::string::npos)
            return ScriptedResponse::botCheck(kPassingScript);
        auto r = ScriptedResponse::json(200, R"({"five_hour":{"utilization":43}})");
        r.headers.push_back({"Set-Cookie", "sessionKey=sk-ant-sid01-rotated; Path=/; Secure; HttpOnly"});
        return r;
    });
    bool cleared = false;
    session->clearDomains({QStringLiteral("127.0.0.1")}, [&cleared] { cleared = true; });  // the check anew
    spinUntil([&] { return cleared; });
    refreshOnce();
    EXPECT_EQ(claude().windowStates.at("Current session (5h)").current, 43);
    spinUntil([&] { return names()["sessionKey"] == "sk-ant-sid01-rotated"; });
    // The next refresh takes the rotated session from the profile into the keyring.
    serveBehindTheCheck(kPassingScript);
    refreshOnce();
    EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), std::optional<std::string>("sk-ant-sid01-rotated"));

    // Let go by the sheet, the profile stays while its page shows it; then
    // it closes, and the browser process ends.
    session.reset();
    EXPECT_TRUE(browser_->openedPersistentSession());
    view.reset();
    std::optional<webview::ProfileClosing> closing;
    browser_->whenProfileSettled([&closing](webview::ProfileClosing c) { closing = c; });
    spinUntil([&] { return closing.has_value(); });
    EXPECT_EQ(closing, webview::ProfileClosing::written);
    testing::expectEndedCleanly(*browser_);
}

// The browser process crashing or stuck under a reading: the reading ends,
// within its limit and the process's allowance, the bot check's words stand
// and nothing of the process is left. The next refresh starts a new one.
TEST_F(BotCheckFallbackTest, ABrowserThatCrashesOrHangsEndsTheReadingWithinItsLimit) {
    const testing::ScopedEnglishLocale english;
    // A stuck process is found by its silence: a short allowance there.
    struct Case {
        const char* name;
        int signal;
        std::chrono::milliseconds allowance;
    };
    const Case cases[] = {{"crashed", SIGKILL, 15s}, {"stuck", SIGSTOP, 2500ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = testing::browserOptions(server.caCertificatePem(), {});
        options.answerAllowance = c.allowance;
        useBrowser(options);
        // A check that never passes: only the browser's end ends the reading.
        serveBehindTheCheck("");
        std::optional<Date> refreshed;
        log_.emplace();
        refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { refreshed = d; });
        // The browser's page has met the check: the reading waits for it.
        spinUntil([&] { return logged("document reading started") && server.requestsFor(kUsagePath).size() >= 2; });
        const qint64 process = browser_->processId();
        ASSERT_GT(process, 0);
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(pid_t(process), c.signal);
        spinUntil([&] { return refreshed.has_value(); });
        settle();
        // Within the allowance and its ping, whatever the machine's load.
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 10s);
        ASSERT_TRUE(claude().claudeAiUsageError);
        EXPECT_EQ(ProviderFailure::of(*claude().claudeAiUsageError).text(),
                  QStringLiteral("Claude.ai refused the automated request; Corvane will try again later."));
        EXPECT_TRUE(logged("embedded browser read failed: the browser process ended (crashed)")) << logText();
        spinUntil([&] { return testing::processesOfGroup(process).empty(); });
        EXPECT_EQ(testing::processesOfGroup(process), std::vector<int>{});
        EXPECT_FALSE(browser_->running());
    }
    useBrowser(testing::browserOptions(server.caCertificatePem(), {}));  // these ended badly on purpose
}

}  // namespace
}  // namespace corvane
