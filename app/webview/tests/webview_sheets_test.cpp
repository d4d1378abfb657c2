// The Claude.ai sheet against a fake service in the real web engine: a
// loopback HTTPS server plays the service under a test host name that the
// engine maps to 127.0.0.1, sets the cookies, and records what it was sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <optional>

#include <unistd.h>

#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/webview/BrowserCookieSource.h"
#include "app/webview/WebViewLoader.h"
#include "shared/connect/tests/connect_test_support.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/KeychainVault.h"
#include "shared/store/ProviderStore.h"
#include "app/refresh/ClaudeSubscriptionRefresh.h"
#include "app/webview/tests/engine_application.h"
#include "testing/diagnostics_lines.h"
#include "testing/https_test_server.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

using corvane::testing::HttpsTestServer;
using corvane::testing::ScriptedResponse;
using namespace std::chrono_literals;

const std::string kSession = "sk-ant-sid01-" + std::string(60, 'S');
const std::string kOrg = "a1b2c3d4-0000-4abc-9def-0123456789ab";

ScriptedResponse html(const std::string& body) {
    ScriptedResponse r = ScriptedResponse::text(200, "<!doctype html><html><body>" + body + "</body></html>");
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return r;
}

class ClaudeWebSheet : public corvane::testing::IsolatedStorageTest {
protected:
    static void SetUpTestSuite() {
        server_ = new HttpsTestServer(HttpsTestServer::Options{true, 2, {"claude.test", "other.test"}});
        // The engine takes the arguments after --webEngineArgs, each whole
        // (the environment's flag list would split the rule at its spaces).
        static int argc = 3;
        static char name[] = "webview_sheets_tests";
        static char engineArgs[] = "--webEngineArgs";
        static char rules[] = "--host-resolver-rules=MAP claude.test 127.0.0.1, MAP other.test 127.0.0.1";
        static char* argv[] = {name, engineArgs, rules, nullptr};
        if (!QApplication::instance()) new corvane::testing::EngineApplication(argc, argv);
        // As the program's loader does: the engine's lines go to the log.
        corvaneWebViewModule()->setLog([](AppLogLevel level, const std::string& category, const std::string& message) {
            AppLog::log(level, message, category);
        });
    }
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        KeychainVault::resetInMemoryStores();
        server_->clearRoutes();
        server_->clearRequests();
        ProviderStore::Options options;
        options.stateURL = testDirectory() / "state.json";
        options.writer = [](const CorvanePersistedState&) { return true; };
        store = std::make_unique<ProviderStore>(std::move(options));
        services.credentials = credentials;
        services.refresh = [this](std::function<void()> done) {
            ++refreshes;
            done();
        };
        services.store = store.get();
        services.audit = noConnectionAudit();
        services.disclosureDefaults =
            platform::UserDefaults::open("standard", QString::fromStdString(makeTempDir("defaults").string()));
        UnofficialConnectorDisclosureStore(services.disclosureDefaults).acknowledge(UnofficialConnectorKind::claudeAiCookie);
        services.delayedCall = [this](int ms, std::function<void()> f) { delayed.emplace_back(ms, std::move(f)); };
        services.webView = [] { return corvaneWebViewModule(); };
        services.webProfilePath = QString::fromStdString((testDirectory() / "webview").string());
        services.claudeWeb.host = "claude.test";
        services.claudeWeb.port = server_->port();
        services.testCaPem = QByteArray::fromStdString(server_->caCertificatePem());
        log.emplace();
    }
    void TearDown() override {
        log.reset();
        store->persistenceCoordinator().drain();
    }
    static void spinUntil(const std::function<bool()>& done, int ms = 30'000) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            // Closed windows delete themselves later; outside a running
            // loop that takes an explicit round.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    std::string url(const std::string& path) const {
        return "https://claude.test:" + std::to_string(server_->port()) + path;
    }
    std::vector<std::string> logs() { return log->texts(); }
    bool logged(const std::string& needle) {
        for (const auto& l : logs())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    void serveLogin() {
        server_->on("GET", "/login",
                    html("<form method=post action=/login/submit><input name=u value=me></form>"
                         "<script>setTimeout(function(){document.forms[0].submit()}, 200)</script>"));
        ScriptedResponse signedIn = ScriptedResponse::text(302, "");
        signedIn.headers = {{"Location", "/new"},
                            {"Set-Cookie", "sessionKey=" + kSession + "; Path=/; Secure; HttpOnly"},
                            {"Set-Cookie", "lastActiveOrg=" + kOrg + "; Path=/; Secure"}};
        server_->on("POST", "/login/submit", signedIn);
        server_->on("GET", "/new", html("<p>Signed in</p>"));
    }

    static HttpsTestServer* server_;
    std::shared_ptr<corvane::testing::RecordingCredentials> credentials =
        std::make_shared<corvane::testing::RecordingCredentials>();
    std::unique_ptr<ProviderStore> store;
    ConnectSheetServices services;
    int refreshes = 0;
    std::vector<std::pair<int, std::function<void()>>> delayed;
    std::optional<corvane::testing::DiagnosticsLines> log;
};
HttpsTestServer* ClaudeWebSheet::server_ = nullptr;

TEST_F(ClaudeWebSheet, ClearsSignsInHandsOverOnceSavesRefreshesAndCloses) {
    // A stale session from an earlier sign-in sits in the profile.
    ScriptedResponse seed = html("<p>old</p>");
    seed.headers.push_back({"Set-Cookie", "sessionKey=stale-session; Path=/; Secure"});
    seed.headers.push_back({"Set-Cookie", "lastActiveOrg=stale-org; Path=/; Secure"});
    server_->on("GET", "/seed", seed);
    webview::Module* module = corvaneWebViewModule();
    ASSERT_NE(module, nullptr);
    auto& session = module->persistentSession(services.webProfilePath);
    {
        auto view = module->createView(session, {{}, services.testCaPem}, nullptr);
        view->load(QUrl(QString::fromStdString(url("/seed"))));
        spinUntil([&] { return session.cookies().size() >= 2; });
        ASSERT_EQ(session.cookies().size(), 2u);
    }

    serveLogin();
    ConnectClaudeAiSheet sheet(services);
    sheet.resize(760, 640);
    sheet.show();
    spinUntil([&] { return credentials->calls().size() >= 2 && refreshes == 1; });
    ASSERT_FALSE(server_->requestsFor("/login").empty());
    const auto loginCookie = server_->requestsFor("/login").front().header("Cookie");
    EXPECT_TRUE(!loginCookie || loginCookie->find("stale") == std::string::npos) << *loginCookie;
    EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), kSession);
    EXPECT_EQ(KeychainVault::read("claude_ai_org_id"), kOrg);
    EXPECT_EQ(sheet.status(), ConnectStatus::captured());
    if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS")) sheet.grab().save(QString(dir) + "/claude-web-captured.png");

    // Later checks (timer ticks, navigation) hand nothing over again.
    sheet.browserView()->load(QUrl(QString::fromStdString(url("/new"))));
    QTest::qWait(2000);
    EXPECT_EQ(credentials->calls(),
              (std::vector<std::string>{"write claude_ai_session_cookie", "write claude_ai_org_id"}));
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, 1400);
    delayed[0].second();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    for (const auto& line : logs()) {
        EXPECT_EQ(line.find(kSession), std::string::npos) << line;
        EXPECT_EQ(line.find(kOrg), std::string::npos) << line;
        EXPECT_EQ(line.find("stale-session"), std::string::npos) << line;
    }
    // The log masks every word naming cookies; the line keeps its flags.
    EXPECT_TRUE(logged("claude-webview: captured both <redacted> sessionKey_present=true org_present=true"));

    // A refresh afterwards reads the session from the profile and rewrites
    // the stored items when they differ.
    KeychainVault::write("claude_ai_session_cookie", "older");
    BrowserCookieSource source([] { return corvaneWebViewModule(); }, services.webProfilePath);
    const auto browser = claudeSessionFromCookies(source.allCookies(), "claude.test");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->sessionCookie, kSession);
    EXPECT_EQ(browser->orgId, kOrg);
}

TEST_F(ClaudeWebSheet, PushStateIsReportedAndOtherOriginsAreIgnored) {
    server_->on("GET", "/login", html("<p>login</p>"));
    const std::string frame = "https://other.test:" + std::to_string(server_->port()) + "/frame";
    server_->on("GET", "/spa",
                html("<iframe src='" + frame + "'></iframe>"
                     "<script>setTimeout(function(){history.pushState({}, '', '/spa/next')}, 1500)</script>"));
    server_->on("GET", "/frame", html("<script>setTimeout(function(){history.pushState({}, '', '/frame-next')}, 500)</script>"));
    ConnectClaudeAiSheet sheet(services);
    sheet.show();
    spinUntil([&] { return !server_->requestsFor("/login").empty(); });
    QTest::qWait(500);
    sheet.browserView()->load(QUrl(QString::fromStdString(url("/spa"))));
    spinUntil([&] { return logged("JS nav: reason=pushState"); });
    QTest::qWait(1500);
    EXPECT_TRUE(logged("claude-webview: JS nav: reason=pushState host=claude.test:" + std::to_string(server_->port()) +
                       " path=/spa/next"));
    EXPECT_FALSE(logged("path=/frame-next"));
    EXPECT_FALSE(server_->requestsFor("/frame").empty());
    // The report leads to a cookie check.
    const auto lines = logs();
    auto nav = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("JS nav: reason=pushState") != std::string::npos; });
    ASSERT_NE(nav, lines.end());
    EXPECT_NE(std::find_if(nav, lines.end(), [](const std::string& l) { return l.find("looking for sessionKey") != std::string::npos; }),
              lines.end());
}

TEST_F(ClaudeWebSheet, PopUpsAreSignInWindowsThatShareCookiesAndCloseWithTheSheet) {
    server_->on("GET", "/login", html("<p>login</p>"));
    server_->on("GET", "/opener", html("<script>setTimeout(function(){window.open('/popup', 'idp', 'width=200')}, 300)</script>"));
    ScriptedResponse popup = html("<p>identity provider</p>");
    popup.headers.push_back({"Set-Cookie", "idp_seen=1; Path=/; Secure"});
    server_->on("GET", "/popup", popup);
    auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
    sheet->show();
    spinUntil([&] { return !server_->requestsFor("/login").empty(); });
    sheet->browserView()->load(QUrl(QString::fromStdString(url("/opener"))));
    spinUntil([&] { return !sheet->browserView()->popupWindows().empty(); });
    ASSERT_EQ(sheet->browserView()->popupWindows().size(), 1u);
    QPointer<QWidget> window = sheet->browserView()->popupWindows().front();
    EXPECT_EQ(window->windowTitle(), "Sign in");
    EXPECT_EQ(window->size(), QSize(500, 700));
    auto* session = corvaneWebViewModule()->openedPersistentSession();
    spinUntil([&] {
        for (const auto& c : session->cookies())
            if (c.name == "idp_seen") return true;
        return false;
    });
    bool shared = false;
    for (const auto& c : session->cookies()) shared |= c.name == "idp_seen";
    EXPECT_TRUE(shared);
    if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS")) {
        QTest::qWait(800);  // screenshots only: let the pop-up paint its page
        window->grab().save(QString(dir) + "/claude-web-popup.png");
    }

    // The shortcut belongs to the window, so it must be the active one.
    window->activateWindow();
    spinUntil([&] { return window->isActiveWindow(); }, 5000);
    ASSERT_TRUE(window->isActiveWindow());
    QTest::keyClick(window.data(), Qt::Key_W, Qt::ControlModifier);
    spinUntil([&] { return window.isNull(); }, 5000);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(sheet->browserView()->popupWindows().empty());
    // The keyboard is back in the sheet that opened the pop-up.
    spinUntil([&] { return sheet->isActiveWindow(); }, 5000);
    EXPECT_TRUE(sheet->isActiveWindow());
    EXPECT_EQ(QApplication::activeWindow(), sheet.get());

    // A second pop-up goes with the sheet.
    sheet->browserView()->load(QUrl(QString::fromStdString(url("/opener"))));
    spinUntil([&] { return !sheet->browserView()->popupWindows().empty(); });
    QPointer<QWidget> second = sheet->browserView()->popupWindows().front();
    sheet.reset();
    QApplication::processEvents();
    EXPECT_TRUE(second.isNull());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

class StillClipboard final : public platform::ClipboardSource {
public:
    std::optional<QString> plainText() const override { return std::nullopt; }
    void setPlainText(const QString&) override {}
};

// The guided key sheet's built-in browser in the real engine: the vendor's key
// page host is mapped to a loopback fake (every other host resolves nowhere),
// the page is fetched once the form is shown, and going back to the user's
// own browser closes the view.
TEST(GuidedKeySheetBrowser, LoadsTheKeyPageInTheEngineOnlyWhileShown) {
    ASSERT_FALSE(QApplication::instance()) << "each case runs in its own process";
    HttpsTestServer server(HttpsTestServer::Options{true, 2, {"platform.openai.com"}});
    ScriptedResponse page = ScriptedResponse::text(200, "<!doctype html><title>keys</title><p>API keys</p>");
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    server.on("GET", "/settings/organization/admin-keys", page);
    static std::string rules;
    rules = "--host-resolver-rules=MAP platform.openai.com 127.0.0.1:" + std::to_string(server.port()) +
            ", MAP * ~NOTFOUND";
    static int argc = 3;
    static char name[] = "webview_sheets_tests";
    static char engineArgs[] = "--webEngineArgs";
    static char* argv[] = {name, engineArgs, rules.data(), nullptr};
    corvane::testing::EngineApplication app(argc, argv);
    const auto root = std::filesystem::temp_directory_path() / ("corvane-guided-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);

    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.displayName = "OpenAI";
    init.vaultKey = "openai_admin_api_key";
    const Provider provider(init);
    KeySheetServices services;
    services.providers = [provider] { return std::vector<Provider>{provider}; };
    GuidedSheetViews views;
    views.webView = [] { return corvaneWebViewModule(); };
    views.webProfilePath = QString::fromStdString((root / "webview").string());
    views.testCaPem = QByteArray::fromStdString(server.caCertificatePem());
    auto opened = platform::UserDefaults::open("standard", QString::fromStdString((root / "defaults").string()));
    ASSERT_TRUE(opened);
    platform::UserDefaults defaults = *opened;
    defaults.setBool(QString::fromLatin1(ConnectApiKeyGuidedModel::embeddedBrowserKey), true);

    ConnectApiKeyGuidedSheet sheet("openai", services, std::make_shared<StillClipboard>(), defaults, nullptr, views);
    EXPECT_FALSE(sheet.browserView());
    sheet.show();
    ASSERT_TRUE(sheet.browserView());
    QDeadlineTimer deadline(30'000);
    // The page commits once the engine has accepted the test CA's certificate.
    while (sheet.browserView()->url().host().isEmpty() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server.requestsFor("/settings/organization/admin-keys").size(), 1u);
    EXPECT_EQ(sheet.browserView()->url().host(), QStringLiteral("platform.openai.com"));
    EXPECT_TRUE(sheet.browserView()->widget()->isVisible());

    QTest::mouseClick(sheet.browserSwitch(), Qt::LeftButton);
    EXPECT_FALSE(sheet.browserView());
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(ConnectApiKeyGuidedModel::embeddedBrowserKey), true));
    sheet.close();
    std::filesystem::remove_all(root);
}

// What the engine keeps on disk is what a later start of the program reads.
// The engine writes cookies only every 30 s and its teardown with the
// application does not always wait for them, so the program closes the
// profile at its end and waits for them: they are on disk then, with the
// engine still running, and are found again once it has gone. The same holds
// for a session taken out just before quitting (a sign-in sheet opened again
// clears the old one): it is gone from the stored profile too, though the
// engine writes removals later than additions.
struct StoredProfileCase {
    const char* name;
    bool clearedBeforeQuitting;
};

class StoredProfileAfterRestart : public ::testing::TestWithParam<StoredProfileCase> {};

TEST_P(StoredProfileAfterRestart, TheEnginesCookiesAreReadOnceItHasClosed) {
    ASSERT_FALSE(QApplication::instance()) << "each case runs in its own process";
    HttpsTestServer server(HttpsTestServer::Options{true, 2, {"claude.test"}});
    ScriptedResponse seed = html("<p>signed in</p>");
    seed.headers.push_back({"Set-Cookie", "sessionKey=" + kSession + "; Path=/; Max-Age=86400; Secure; HttpOnly"});
    seed.headers.push_back({"Set-Cookie", "lastActiveOrg=" + kOrg + "; Path=/; Secure"});
    server.on("GET", "/seed", seed);
    static int argc = 3;
    static char name[] = "webview_sheets_tests";
    static char engineArgs[] = "--webEngineArgs";
    static char rules[] = "--host-resolver-rules=MAP claude.test 127.0.0.1";
    static char* argv[] = {name, engineArgs, rules, nullptr};
    const auto folder = corvane::testing::makeTempDir("restart") / "webview";
    const QString profilePath = QString::fromStdString(folder.string());
    const auto readStored = [&] {
        BrowserCookieSource source([] { return corvaneWebViewModule(); }, profilePath);
        return claudeSessionFromCookies(source.allCookies(), "claude.test");
    };
    const auto expectStored = [&] {
        const auto stored = readStored();
        if (GetParam().clearedBeforeQuitting) {
            EXPECT_FALSE(stored) << stored->sessionCookie;
            return;
        }
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->sessionCookie, kSession);
        EXPECT_EQ(stored->orgId, kOrg);
    };
    {
        corvane::testing::EngineApplication app(argc, argv);
        webview::Module* module = corvaneWebViewModule();
        ASSERT_NE(module, nullptr);
        auto& session = module->persistentSession(profilePath);
        auto view = module->createView(session, {{}, QByteArray::fromStdString(server.caCertificatePem())}, nullptr);
        view->load(QUrl(QString::fromStdString("https://claude.test:" + std::to_string(server.port()) + "/seed")));
        QDeadlineTimer deadline(30'000);
        while (session.cookies().size() < 2 && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(session.cookies().size(), 2u);

        // A profile a view still shows is not closed.
        EXPECT_FALSE(closeEngineProfile(module, profilePath, 10s));
        EXPECT_EQ(module->openedPersistentSession(), &session);
        view.reset();

        if (GetParam().clearedBeforeQuitting) {
            // Stored, then opened again for a page that sets the session once
            // more, and cleared.
            ASSERT_TRUE(closeEngineProfile(module, profilePath, 10s));
            ASSERT_TRUE(readStored());
            auto& again = module->persistentSession(profilePath);
            view = module->createView(again, {{}, QByteArray::fromStdString(server.caCertificatePem())}, nullptr);
            view->load(QUrl(QString::fromStdString("https://claude.test:" + std::to_string(server.port()) + "/seed")));
            while (again.cookies().size() < 2 && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_EQ(again.cookies().size(), 2u);
            view.reset();
            bool cleared = false;
            again.clearDomains({QStringLiteral("claude.test")}, [&] { cleared = true; });
            while (!cleared && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_TRUE(cleared);
        }
        ASSERT_TRUE(closeEngineProfile(module, profilePath, 10s));
        ASSERT_EQ(module->openedPersistentSession(), nullptr);
        expectStored();
    }
    // The application has gone and the engine with it: nothing is opened now.
    ASSERT_EQ(corvaneWebViewModule()->openedPersistentSession(), nullptr);
    expectStored();
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredProfileAfterRestart,
                         ::testing::Values(StoredProfileCase{"SignedIn", false},
                                           StoredProfileCase{"ClearedBeforeQuitting", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
