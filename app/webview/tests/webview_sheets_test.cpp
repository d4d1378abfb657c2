// The sign-in sheets against a fake service in the real browser process: a
// loopback HTTPS server plays the service under a test host name that the
// engine maps to 127.0.0.1, sets the cookies, and records what it was sent.
// The page shows in the browser process's window beside the sheet; the
// tests look at that window on the X display, and at what is left of the
// process once the sheet has gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QImage>
#include <QProcess>
#include <QProgressBar>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

#include "app/QuitKey.h"
#include "app/refresh/ClaudeSubscriptionRefresh.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/webview/BrowserCookieSource.h"
#include "app/webview/BrowserWindowPanel.h"
#include "app/webview/BusyBar.h"
#include "app/webview/tests/browser_test_support.h"
#include "shared/connect/tests/connect_test_support.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/KeychainVault.h"
#include "shared/store/ProviderStore.h"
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

QApplication& application() {
    static int argc = 1;
    static char name[] = "webview_sheets_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ClaudeWebSheet : public corvane::testing::IsolatedStorageTest {
protected:
    static void SetUpTestSuite() {
        server_ = new HttpsTestServer(HttpsTestServer::Options{true, 2, {"claude.test", "other.test"}});
        application();
    }
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        KeychainVault::resetInMemoryStores();
        server_->clearRoutes();
        server_->clearRequests();
        browser = std::make_unique<webview::EngineProcess>(corvane::testing::browserOptions(
            server_->caCertificatePem(), QStringLiteral("MAP claude.test 127.0.0.1, MAP other.test 127.0.0.1")));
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
        services.webView = [this] { return browser.get(); };
        services.webProfilePath = QString::fromStdString((testDirectory() / "webview").string());
        services.claudeWeb.host = "claude.test";
        services.claudeWeb.port = server_->port();
        log.emplace();
    }
    void TearDown() override {
        log.reset();
        store->persistenceCoordinator().drain();
        browser->shutDown(10s);
        // Every browser process ended as asked (a sanitizer's report ends one otherwise).
        EXPECT_EQ(browser->processesEndedBadly(), 0) << browser->lastEnding().value_or(webview::EngineProcess::Ending{}).description.toStdString();
    }
    static void spinUntil(const std::function<bool()>& done, int ms = 30'000) { corvane::testing::spinFor(done, ms); }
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
    // A page of `session` in a stand-in shown on its own, as a sheet shows it.
    std::unique_ptr<webview::BrowserView> openPage(std::shared_ptr<webview::BrowserSession> session, QWidget& holder,
                                                   const std::string& path) {
        holder.show();
        auto view = browser->createView(std::move(session), {}, &holder);
        view->widget()->show();
        view->load(QUrl(QString::fromStdString(url(path))));
        return view;
    }

    static HttpsTestServer* server_;
    std::unique_ptr<webview::EngineProcess> browser;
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
    // The refresh's view of the profile, told which cookies to follow first.
    const webview::CookieWatch watch{{QStringLiteral("sessionKey"), QStringLiteral("lastActiveOrg")}, QStringLiteral("claude.test")};
    BrowserCookieSource source([this] { return browser.get(); }, services.webProfilePath, watch);
    // A stale session from an earlier sign-in sits in the stored profile,
    // left by a browser process of an earlier run.
    ScriptedResponse seed = html("<p>old</p>");
    seed.headers.push_back({"Set-Cookie", "sessionKey=stale-session; Path=/; Max-Age=86400; Secure"});
    seed.headers.push_back({"Set-Cookie", "lastActiveOrg=stale-org; Path=/; Secure"});
    server_->on("GET", "/seed", seed);
    {
        auto session = browser->persistentSession(services.webProfilePath);
        QWidget holder;
        auto view = openPage(session, holder, "/seed");
        spinUntil([&] { return corvane::testing::cookiesOf(*session).size() >= 2; });
        ASSERT_EQ(corvane::testing::cookiesOf(*session).size(), 2u);
    }
    ASSERT_TRUE(browser->shutDown(10s));
    browser = std::make_unique<webview::EngineProcess>(corvane::testing::browserOptions(
        server_->caCertificatePem(), QStringLiteral("MAP claude.test 127.0.0.1, MAP other.test 127.0.0.1")));
    source = BrowserCookieSource([this] { return browser.get(); }, services.webProfilePath, watch);

    serveLogin();
    auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
    sheet->resize(760, 640);
    sheet->show();
    spinUntil([&] { return credentials->calls().size() >= 2 && refreshes == 1; });
    ASSERT_FALSE(server_->requestsFor("/login").empty());
    const auto loginCookie = server_->requestsFor("/login").front().header("Cookie");
    EXPECT_TRUE(!loginCookie || loginCookie->find("stale") == std::string::npos) << *loginCookie;
    EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), kSession);
    EXPECT_EQ(KeychainVault::read("claude_ai_org_id"), kOrg);
    EXPECT_EQ(sheet->status(), ConnectStatus::captured());
    if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS")) sheet->grab().save(QString(dir) + "/claude-web-captured.png");

    // Later checks (timer ticks, navigation) hand nothing over again.
    sheet->browserView()->load(QUrl(QString::fromStdString(url("/new"))));
    QTest::qWait(2000);
    EXPECT_EQ(credentials->calls(),
              (std::vector<std::string>{"write claude_ai_session_cookie", "write claude_ai_org_id"}));
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, 1400);
    delayed[0].second();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    for (const auto& line : logs()) {
        EXPECT_EQ(line.find(kSession), std::string::npos) << line;
        EXPECT_EQ(line.find(kOrg), std::string::npos) << line;
        EXPECT_EQ(line.find("stale-session"), std::string::npos) << line;
    }
    // The log masks every word naming cookies; the line keeps its flags.
    EXPECT_TRUE(logged("claude-webview: captured both <redacted> sessionKey_present=true org_present=true"));

    // A refresh afterwards reads the session from the profile and rewrites
    // the stored items when they differ: while the browser has it open, the
    // cookies it follows there; once the sheet has gone, what it stored.
    const auto browserSession = [&] { return claudeSessionFromCookies(source.allCookies(), "claude.test"); };
    ASSERT_TRUE(browser->watchedCookies());
    ASSERT_TRUE(browserSession());
    EXPECT_EQ(browserSession()->sessionCookie, kSession);
    EXPECT_EQ(browserSession()->orgId, kOrg);
    sheet.reset();
    corvane::testing::expectEndedCleanly(*browser);
    EXPECT_FALSE(browser->watchedCookies());
    ASSERT_TRUE(browserSession());
    EXPECT_EQ(browserSession()->sessionCookie, kSession);
    EXPECT_EQ(browserSession()->orgId, kOrg);
    // The engine ran in its own process only.
    EXPECT_FALSE(corvane::testing::mapsTheEngine());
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
    corvane::testing::screenShot("claude-sheet-waiting");
    sheet.browserView()->load(QUrl(QString::fromStdString(url("/spa"))));
    spinUntil([&] { return logged("JS nav: reason=pushState"); });
    // The frame's own page (its certificate accepted first) and then its
    // push a moment after it loads, which must not be reported.
    spinUntil([&] { return !server_->requestsFor("/frame").empty(); });
    QTest::qWait(1500);
    EXPECT_TRUE(logged("claude-webview: JS nav: reason=pushState host=claude.test:" + std::to_string(server_->port()) +
                       " path=/spa/next"));
    EXPECT_FALSE(logged("path=/frame-next"));
    EXPECT_FALSE(server_->requestsFor("/frame").empty());
    // The report leads to a cookie check.
    const auto lines = logs();
    auto nav = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("JS nav: reason=pushState") != std::string::npos; });
    ASSERT_NE(nav, lines.end());
    spinUntil([&] {
        const auto now = logs();
        auto at = std::find_if(now.begin(), now.end(), [](const std::string& l) { return l.find("JS nav: reason=pushState") != std::string::npos; });
        return std::find_if(at, now.end(), [](const std::string& l) { return l.find("looking for sessionKey") != std::string::npos; }) != now.end();
    }, 5000);
    const auto after = logs();
    nav = std::find_if(after.begin(), after.end(), [](const std::string& l) { return l.find("JS nav: reason=pushState") != std::string::npos; });
    EXPECT_NE(std::find_if(nav, after.end(), [](const std::string& l) { return l.find("looking for sessionKey") != std::string::npos; }),
              after.end());
}

TEST_F(ClaudeWebSheet, PopUpsAreSignInWindowsThatShareCookiesAndCloseWithTheSheet) {
    if (!corvane::testing::xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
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
    if (std::getenv("CORVANE_SHEET_SHOTS")) {
        QTest::qWait(800);  // screenshots only: let the pop-up paint its page
        corvane::testing::screenShot("claude-popup");
    }
    const webview::PopupWindow window = sheet->browserView()->popupWindows().front();
    EXPECT_EQ(window.title, "Sign in");
    EXPECT_EQ(window.size, QSize(500, 700));
    // As the display has it.
    const QString id = QString::number(window.window);
    EXPECT_EQ(corvane::testing::xdotool({QStringLiteral("getwindowname"), id}), QStringLiteral("Sign in"));
    const auto geometry = corvane::testing::xdotool({QStringLiteral("getwindowgeometry"), id});
    ASSERT_TRUE(geometry);
    EXPECT_TRUE(geometry->contains(QStringLiteral("Geometry: 500x700"))) << geometry->toStdString();
    auto* session = browser->openedPersistentSession();
    ASSERT_TRUE(session);
    spinUntil([&] {
        for (const auto& c : corvane::testing::cookiesOf(*session))
            if (c.name == "idp_seen") return true;
        return false;
    });
    bool shared = false;
    for (const auto& c : corvane::testing::cookiesOf(*session)) shared |= c.name == "idp_seen";
    EXPECT_TRUE(shared);

    // The shortcut belongs to the window, so the keyboard must be in it.
    ASSERT_TRUE(corvane::testing::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}));
    QTest::qWait(300);
    ASSERT_TRUE(corvane::testing::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+w")}));
    spinUntil([&] { return sheet->browserView()->popupWindows().empty(); }, 5000);
    EXPECT_TRUE(sheet->browserView()->popupWindows().empty());
    EXPECT_FALSE(corvane::testing::xdotool({QStringLiteral("getwindowname"), id}));
    // The keyboard is back in the page's window that opened the pop-up.
    const QString page = QString::number(sheet->browserView()->pageWindow());
    spinUntil([&] { return corvane::testing::xdotool({QStringLiteral("getwindowfocus")}) == page; }, 5000);
    EXPECT_EQ(corvane::testing::xdotool({QStringLiteral("getwindowfocus")}), page);

    // A second pop-up goes with the sheet, and the page's window too.
    sheet->browserView()->load(QUrl(QString::fromStdString(url("/opener"))));
    spinUntil([&] { return !sheet->browserView()->popupWindows().empty(); });
    const QString second = QString::number(sheet->browserView()->popupWindows().front().window);
    sheet.reset();
    corvane::testing::expectEndedCleanly(*browser);
    EXPECT_FALSE(corvane::testing::xdotool({QStringLiteral("getwindowname"), second}));
    EXPECT_FALSE(corvane::testing::xdotool({QStringLiteral("getwindowname"), page}));
}

// The sheet opens on its notice: meanwhile the browser process starts and
// opens the profile the sign-in uses, but clears and loads nothing (a
// session stored by an earlier run is still there). Once the notice is
// accepted the page comes from that same process, without the session. A
// declined notice, like a closed sheet, ends the process.
TEST_F(ClaudeWebSheet, TheBrowserWarmsUpWhileTheNoticeShowsAndEndsWithTheSheet) {
    ScriptedResponse seed = html("<p>old</p>");
    seed.headers.push_back({"Set-Cookie", "sessionKey=stale-session; Path=/; Max-Age=86400; Secure"});
    server_->on("GET", "/seed", seed);
    {
        auto session = browser->persistentSession(services.webProfilePath);
        QWidget holder;
        auto view = openPage(session, holder, "/seed");
        spinUntil([&] { return !corvane::testing::cookiesOf(*session).empty(); });
    }
    ASSERT_TRUE(browser->shutDown(corvane::testing::scaled(10s)));
    server_->on("GET", "/login", html("<p>login</p>"));
    const auto notice = [](ConnectClaudeAiSheet& sheet, const char* button) {
        for (auto* b : sheet.findChildren<QPushButton*>(QString::fromLatin1(button)))
            if (b->isVisible()) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "declined");
        log.reset();
        log.emplace();
        services.disclosureDefaults =
            platform::UserDefaults::open("standard", QString::fromStdString(makeTempDir("unanswered").string()));
        browser = std::make_unique<webview::EngineProcess>(corvane::testing::browserOptions(
            server_->caCertificatePem(), QStringLiteral("MAP claude.test 127.0.0.1")));
        server_->clearRequests();
        auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
        sheet->show();
        ASSERT_FALSE(sheet->disclosureAccepted());
        EXPECT_TRUE(browser->running());
        webview::BrowserSession* warm = browser->openedPersistentSession();
        ASSERT_TRUE(warm);
        // The stored session is read into the profile, and left there.
        const auto sessionKeys = [&] {
            int n = 0;
            for (const auto& c : corvane::testing::cookiesOf(*warm)) n += c.name == "sessionKey";
            return n;
        };
        EXPECT_EQ(sessionKeys(), 1);
        EXPECT_TRUE(server_->requests().empty());
        EXPECT_FALSE(sheet->browserView());
        // The page's window is made and drawn once meanwhile, where no one sees it.
        spinUntil([&] { return logged("step: page window warmed"); });
        EXPECT_TRUE(logged("step: page window warmed"));
        EXPECT_FALSE(logged("step: page window shown"));
        if (accepted) {
            QPushButton* connectAnyway = notice(*sheet, "connectAnyway");
            ASSERT_TRUE(connectAnyway);
            connectAnyway->click();
            spinUntil([&] { return logged("didFinish: claude.test/login"); });
            ASSERT_FALSE(server_->requestsFor("/login").empty());
            const auto cookie = server_->requestsFor("/login").front().header("Cookie");
            EXPECT_TRUE(!cookie || cookie->find("stale") == std::string::npos) << *cookie;
            EXPECT_EQ(browser->processesStarted(), 1);
            // The click took that window.
            EXPECT_TRUE(logged("step: page window taken as made ahead"));
            const auto lines = logs();
            const auto made = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("step: page window made on") != std::string::npos;
            });
            EXPECT_EQ(made, 1);
        } else {
            QPushButton* cancel = notice(*sheet, "footerCancel");
            ASSERT_TRUE(cancel);
            cancel->click();
            EXPECT_FALSE(sheet->isVisible());
            EXPECT_TRUE(server_->requests().empty());
        }
        // Gone with the sheet, as its screen deletes it once closed.
        sheet.reset();
        corvane::testing::expectEndedCleanly(*browser);
    }
}

// Opened with its notice accepted before, the sheet asks for its page as
// the browser process starts: the page's window takes the profile's blank
// page while that still loads, so the sign-in page loads in the renderer
// started with the profile, not in a second one started beside it (on a
// busy machine that cost seconds). The blank page's own load is never told
// to the sheet as the sign-in page's.
TEST_F(ClaudeWebSheet, APageAskedForAsTheBrowserStartsLoadsInTheRendererStartedWithTheProfile) {
    server_->on("GET", "/login", html("<p>login</p>"));
    ASSERT_EQ(browser->processesStarted(), 0);
    auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
    sheet->show();
    spinUntil([&] { return logged("didFinish: claude.test/login"); });
    ASSERT_TRUE(logged("didFinish: claude.test/login"));
    const auto renderer = [&](const QString& step) {
        const QRegularExpression pattern(QStringLiteral("step: %1 in renderer (\\d+)").arg(step));
        for (const auto& line : logs())
            if (const auto m = pattern.match(QString::fromStdString(line)); m.hasMatch()) return m.captured(1).toLongLong();
        return 0LL;
    };
    // Told just after the page's end of loading.
    spinUntil([&] { return renderer(QStringLiteral("page loaded")) != 0; });
    const qint64 warmed = renderer(QStringLiteral("the profile's blank page loaded"));
    EXPECT_NE(warmed, 0);
    EXPECT_EQ(renderer(QStringLiteral("page loaded")), warmed) << "the sign-in page started a renderer of its own";
    EXPECT_EQ(browser->processesStarted(), 1);
    for (const auto& line : logs())
        if (line.find("claude-webview: did") != std::string::npos)
            EXPECT_NE(line.find("claude.test/login"), std::string::npos) << line;
}

// A window that took the profile's blank page while it loaded and went at
// once leaves the profile warming another: the next window's page loads.
TEST_F(ClaudeWebSheet, AWindowGoneBeforeTheProfileWarmedLeavesItWarmingAnother) {
    server_->on("GET", "/seed", html("<p>seed</p>"));
    auto session = browser->persistentSession(services.webProfilePath);
    QWidget holder;
    holder.show();
    {
        // Its window is asked for on the next turn, and closed at once.
        auto first = browser->createView(session, {}, &holder);
        first->widget()->show();
        QCoreApplication::processEvents();
    }
    auto view = browser->createView(session, {}, &holder);
    bool loaded = false;
    webview::ViewEvents events;
    events.finished = [&](const QUrl& u) { loaded = loaded || u.path() == QLatin1String("/seed"); };
    view->setEvents(std::move(events));
    view->widget()->show();
    view->load(QUrl(QString::fromStdString(url("/seed"))));
    spinUntil([&] { return loaded; });
    EXPECT_TRUE(loaded) << "the page waits for a blank page that went";
    // The first window did take the blank page before it had loaded.
    const auto at = [&](const std::string& needle) {
        const auto lines = logs();
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }) -
               lines.begin();
    };
    // Where this process was too slow to ask before the blank page loaded
    // (under the thread sanitizer on a busy machine), the race was not met.
    if (at("page window asked for") > at("the profile's blank page loaded"))
        GTEST_SKIP() << "the blank page loaded before the first window was asked for";
    EXPECT_LT(at("page window made on the kept blank page"), at("the profile's blank page loaded"));
}

// A window made ahead, asked for with its page where nothing holds the
// load back: the load starts first and the window shows after, as showing
// it takes the engine's thread for a while on a busy machine.
TEST_F(ClaudeWebSheet, AWindowMadeAheadShowsOnceItsPageHasStartedLoading) {
    server_->on("GET", "/seed", html("<p>seed</p>"));
    auto session = browser->persistentSession(services.webProfilePath);
    browser->prepareView(session);
    spinUntil([&] { return logged("step: page window warmed"); });
    ASSERT_TRUE(logged("step: page window warmed"));
    QWidget holder;
    holder.show();
    auto view = browser->createView(session, {}, &holder);
    bool loaded = false;
    webview::ViewEvents events;
    events.finished = [&](const QUrl& u) { loaded = loaded || u.path() == QLatin1String("/seed"); };
    view->setEvents(std::move(events));
    view->load(QUrl(QString::fromStdString(url("/seed"))));
    view->widget()->show();
    spinUntil([&] { return loaded && logged("step: page window shown"); });
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(logged("step: page window taken as made ahead"));
    const auto at = [&](const std::string& needle) {
        const auto lines = logs();
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }) -
               lines.begin();
    };
    EXPECT_LT(at("step: page load started"), at("step: page window shown"));
    EXPECT_NE(view->pageWindow(), 0u);
}

// The sign-in page from the click on: the sheet says the page is opening,
// the page's window says it is loading until its page has come (never a
// blank field), it stands beside the sheet so "Paste the cookie instead"
// stays in view, Ctrl+Q there quits the program and Escape puts it away.
// Prints how long the page took from the click to drawn.
TEST_F(ClaudeWebSheet, TheSignInPageSaysItLoadsStandsBesideItsSheetAndEscapePutsItAway) {
    if (!corvane::testing::xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
    ScriptedResponse slow = html("<p>login</p>");
    slow.delay = 1500ms;  // the service takes its time
    server_->on("GET", "/login", slow);
    auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
    sheet->resize(760, 700);
    sheet->move(420, 150);
    const auto clicked = std::chrono::steady_clock::now();
    sheet->show();
    auto* opening = sheet->findChild<QWidget*>(QStringLiteral("browserWindowOpening"));
    ASSERT_TRUE(opening);
    EXPECT_TRUE(opening->isVisible());
    spinUntil([&] { return sheet->browserView()->pageWindow() != 0; });
    const auto windowShown = std::chrono::steady_clock::now();
    spinUntil([&] { return !opening->isVisible(); }, 5000);
    EXPECT_FALSE(opening->isVisible());
    // The native window may be made anew as the page starts drawing.
    const auto pageWindow = [&] { return QString::number(sheet->browserView()->pageWindow()); };

    // Where the display has the page's window.
    const auto pageRect = [&]() -> QRect {
        const auto geometry = corvane::testing::xdotool({QStringLiteral("getwindowgeometry"), pageWindow()});
        if (!geometry) return {};
        const QRegularExpression position(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                                          QRegularExpression::DotMatchesEverythingOption);
        const auto m = position.match(*geometry);
        if (!m.hasMatch()) return {};
        return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    };
    // While the service has not answered, the window draws its loading state.
    spinUntil([&] { return !server_->requestsFor("/login").empty(); });
    QTest::qWait(300);
    ASSERT_TRUE(pageRect().isValid());
    const QString shot = QString::fromStdString((testDirectory() / "loading.png").string());
    ASSERT_EQ(QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}), 0);
    const QImage loading = QImage(shot).copy(pageRect());
    ASSERT_FALSE(loading.isNull());
    int dark = 0;
    for (int y = 0; y < loading.height(); y += 2)
        for (int x = 0; x < loading.width(); x += 2) dark += qGray(loading.pixel(x, y)) < 160;
    EXPECT_GT(dark, 50) << "the page's window is a blank field while it waits";
    corvane::testing::screenShot("claude-page-loading");

    spinUntil([&] { return logged("didFinish: claude.test/login"); });
    const auto drawn = std::chrono::steady_clock::now();
    using ms = std::chrono::milliseconds;
    std::printf("sign-in page: window after %lld ms, page drawn after %lld ms (service answered after 1500 ms)\n",
                (long long)std::chrono::duration_cast<ms>(windowShown - clicked).count(),
                (long long)std::chrono::duration_cast<ms>(drawn - clicked).count());
    QTest::qWait(300);
    corvane::testing::screenShot("claude-page-beside");

    // Beside the sheet: the way round the page is not under it.
    const QRect shown = pageRect();
    auto* paste = sheet->findChild<QPushButton*>(QStringLiteral("pasteCookieButton"));
    ASSERT_TRUE(paste);
    // Neither side had room: the sheet stepped aside.
    EXPECT_FALSE(shown.intersects(sheet->frameGeometry())) << sheet->frameGeometry().x() << " " << shown.x();
    EXPECT_FALSE(shown.contains(paste->mapToGlobal(paste->rect().center())));
    EXPECT_GE(shown.width(), 640);

    // Ctrl+Q there quits the program, as from any of its windows.
    int quits = 0;
    QuitKey quitKey([&] { ++quits; });
    const QString page = pageWindow();
    ASSERT_TRUE(corvane::testing::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), page}));
    QTest::qWait(300);
    ASSERT_TRUE(corvane::testing::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")}));
    spinUntil([&] { return quits == 1; }, 5000);
    EXPECT_EQ(quits, 1);

    // Escape in the page's window puts it away; the sheet offers it again.
    ASSERT_TRUE(corvane::testing::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Escape")}));
    const auto visible = [&] {
        const auto state = corvane::testing::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--name"), QStringLiteral(".")});
        return state && state->split('\n').contains(page);
    };
    spinUntil([&] { return !visible(); }, 5000);
    EXPECT_FALSE(visible());
    EXPECT_TRUE(sheet->isVisible());
}

// A screen reader on the desktop (an accessibility bus of the test's own):
// the sign-in page reaches it as the browser process's own application,
// with the page's heading and button in it, not an empty document.
TEST_F(ClaudeWebSheet, TheSignInPageReachesAScreenReader) {
    const auto runtime = makeTempDir("runtime");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    QProcess launcher;
    launcher.setProgram(QStringLiteral("/usr/libexec/at-spi-bus-launcher"));
    launcher.start();
    if (!launcher.waitForStarted(5000)) GTEST_SKIP() << "at-spi2-core's bus launcher is missing";
    QProcess wait;
    wait.start(QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                                         QStringLiteral("10"), QStringLiteral("org.a11y.Bus")});
    ASSERT_TRUE(wait.waitForFinished(12'000) && wait.exitCode() == 0) << "the accessibility bus is there";
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 5000);
    ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage) << address.errorMessage().toStdString();
    QDBusConnection reader = QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("reader"));
    ASSERT_TRUE(reader.isConnected());
    // As a screen reader's presence switches it on for every program; the
    // browser process starts with it.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    browser = std::make_unique<webview::EngineProcess>(corvane::testing::browserOptions(
        server_->caCertificatePem(), QStringLiteral("MAP claude.test 127.0.0.1, MAP other.test 127.0.0.1")));

    server_->on("GET", "/login", html("<h1>Sign in</h1><button>Continue with email</button>"));
    auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
    sheet->show();
    spinUntil([&] { return logged("didFinish: claude.test/login"); });

    using Node = std::pair<QString, QDBusObjectPath>;
    const auto call = [&](const Node& node, const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(node.first, node.second.path(), interface, method);
        m.setArguments(args);
        return reader.call(m, QDBus::Block, 3000);
    };
    const auto children = [&](const Node& node) {
        std::vector<Node> out;
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
        const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            list.beginStructure();
            list >> child.first >> child.second;
            list.endStructure();
            out.push_back(child);
        }
        list.endArray();
        return out;
    };
    const auto name = [&](const Node& node) {
        const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        return reply.arguments().isEmpty() ? QString()
                                           : reply.arguments().front().value<QDBusVariant>().variant().toString();
    };
    const auto role = [&](const Node& node) {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
        return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
    };
    // What a reader finds under the browser process's application, as
    // "role name" lines (the page's tree comes a moment after its load).
    const auto pageTree = [&] {
        QStringList lines;
        const Node root{QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath("/org/a11y/atspi/accessible/root")};
        for (const Node& app : children(root)) {
            if (name(app) != QLatin1String("corvane-browser")) continue;
            std::vector<Node> todo{app};
            while (!todo.empty() && lines.size() < 200) {
                const Node node = todo.back();
                todo.pop_back();
                lines << role(node) + QLatin1Char(' ') + name(node);
                for (const Node& child : children(node)) todo.push_back(child);
            }
        }
        return lines;
    };
    QStringList tree;
    spinUntil([&] {
        tree = pageTree();
        return tree.contains(QStringLiteral("push button Continue with email"));
    }, 15'000);
    EXPECT_TRUE(tree.contains(QStringLiteral("application corvane-browser"))) << tree.join('\n').toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("heading Sign in"))) << tree.join('\n').toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("push button Continue with email"))) << tree.join('\n').toStdString();
    sheet.reset();
    browser->shutDown(10s);
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    launcher.terminate();
    launcher.waitForFinished(3000);
}

// The pipe carries only what was asked for: every cookie's name, domain and
// path, and the values of the asked names on the asked site alone.
TEST_F(ClaudeWebSheet, AReadingOfTheCookiesHandsBackOnlyTheValuesAskedFor) {
    ScriptedResponse claude = html("<p>claude</p>");
    claude.headers = {{"Content-Type", "text/html"},
                      {"Set-Cookie", "sessionKey=wanted; Path=/; Secure"},
                      {"Set-Cookie", "theme=dark; Path=/; Secure"}};
    server_->on("GET", "/claude", claude);
    ScriptedResponse other = html("<p>other</p>");
    other.headers = {{"Content-Type", "text/html"}, {"Set-Cookie", "sessionKey=elsewhere; Path=/; Secure"}};
    server_->on("GET", "/other", other);
    auto session = browser->offTheRecordSession();
    QWidget holder;
    auto view = openPage(session, holder, "/claude");
    spinUntil([&] { return corvane::testing::cookiesOf(*session).size() >= 2; });
    view->load(QUrl(QString::fromStdString("https://other.test:" + std::to_string(server_->port()) + "/other")));
    spinUntil([&] { return corvane::testing::cookiesOf(*session).size() >= 3; });
    const auto read = corvane::testing::cookiesOf(*session, {{QStringLiteral("sessionKey")}, QStringLiteral("claude.test")});
    std::set<std::string> seen;
    for (const auto& c : read) seen.insert((c.name + "=" + c.value + "@" + c.domain).toStdString());
    EXPECT_EQ(seen, (std::set<std::string>{"sessionKey=wanted@claude.test", "theme=@claude.test", "sessionKey=@other.test"}));
}

// The browser process crashing or stuck under an open sheet: the sheet says
// so, its checks stop, and nothing of the process is left.
TEST_F(ClaudeWebSheet, ABrowserThatCrashesOrHangsIsSaidInTheSheet) {
    // A stuck process is found by its silence: a short allowance there; a
    // crash needs none, and a loaded machine must not pass for a hang.
    struct Case {
        const char* name;
        int signal;
        std::chrono::milliseconds allowance;
        const char* text;
    };
    const Case cases[] = {
        {"crashed", SIGKILL, 15s,
         "Capture failed: The embedded browser stopped unexpectedly. Open this sheet again, or paste the cookie instead."},
        {"stuck", SIGSTOP, 2500ms,
         "Capture failed: The embedded browser stopped answering and was closed. Open this sheet again, or paste the "
         "cookie instead."},
    };
    server_->on("GET", "/login", html("<p>login</p>"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = corvane::testing::browserOptions(server_->caCertificatePem(), QStringLiteral("MAP claude.test 127.0.0.1"));
        options.answerAllowance = c.allowance;
        browser = std::make_unique<webview::EngineProcess>(options);
        auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
        sheet->show();
        spinUntil([&] { return sheet->status() == ConnectStatus::waitingForLogin(); });
        ASSERT_EQ(sheet->status(), ConnectStatus::waitingForLogin());
        const qint64 group = browser->processId();
        ASSERT_GT(group, 0);
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(pid_t(group), c.signal);
        spinUntil([&] { return !browser->running(); }, 15'000);
        EXPECT_FALSE(browser->running());
        // Within the allowance and its ping, whatever the machine's load.
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 10s);
        spinUntil([&] { return sheet->status().kind == ConnectStatus::Kind::error; }, 5000);
        EXPECT_EQ(claudeStatusRow(sheet->status(), "claude.test").text.toStdString(), c.text);
        spinUntil([&] { return corvane::testing::processesOfGroup(group).empty(); }, 5000);
        EXPECT_EQ(corvane::testing::processesOfGroup(group), std::vector<int>{});
        const auto* line = sheet->findChild<QLabel*>(QStringLiteral("browserWindowLine"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), QStringLiteral("The browser window has closed: the embedded browser stopped."));
        EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("showBrowserWindowButton"))->isEnabled());
        if (c.signal == SIGKILL) corvane::testing::screenShot("claude-sheet-browser-stopped");
        // No check runs any more, so the status stays.
        QTest::qWait(2000);
        EXPECT_EQ(sheet->status().kind, ConnectStatus::Kind::error);
    }
    // These ended badly on purpose.
    browser = std::make_unique<webview::EngineProcess>(corvane::testing::browserOptions(server_->caCertificatePem(), {}));
}

// However the browser process ends, just started or with its page loaded or
// a reading under way, the engine's pages go before their profile: the
// engine's warning of a profile released under a live page never shows,
// and the process ends by itself with status 0, its engine with it.
TEST_F(ClaudeWebSheet, EveryEndOfTheBrowserDeletesItsPagesBeforeTheirProfile) {
    enum class Way { sheetCloses, programQuits, terminated, interrupted };
    enum class Moment { atOnce, pageLoaded, reading };
    struct Case {
        const char* name;
        Way way;
        Moment moment;
    };
    const Case cases[] = {
        {"sheet closed at once", Way::sheetCloses, Moment::atOnce},
        {"program quits at once", Way::programQuits, Moment::atOnce},
        {"SIGTERM at once", Way::terminated, Moment::atOnce},
        {"SIGINT at once", Way::interrupted, Moment::atOnce},
        {"sheet closed with its page loaded", Way::sheetCloses, Moment::pageLoaded},
        {"SIGTERM with its page loaded", Way::terminated, Moment::pageLoaded},
        {"program quits during a reading", Way::programQuits, Moment::reading},
    };
    server_->on("GET", "/login", html("<p>login</p>"));
    // A check that never passes: a reading of it waits for its limit.
    server_->on("GET", "/api/usage", ScriptedResponse::botCheck());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.emplace();
        std::string printed;
        {
            corvane::testing::StandardErrorCapture captured((testDirectory() / "browser-stderr.txt").string());
            browser = std::make_unique<webview::EngineProcess>(corvane::testing::browserOptions(
                server_->caCertificatePem(), QStringLiteral("MAP claude.test 127.0.0.1")));
            auto sheet = std::make_unique<ConnectClaudeAiSheet>(services);
            sheet->show();
            spinUntil([&] { return browser->running(); });
            if (c.moment == Moment::pageLoaded) spinUntil([&] { return logged("didFinish: claude.test/login"); });
            if (c.moment == Moment::reading) {
                webview::DocumentRequest request;
                request.urls = {QUrl(QString::fromStdString(url("/api/usage")))};
                browser->readDocuments(browser->persistentSession(services.webProfilePath), request,
                                       [](const webview::DocumentReading&) {});
                spinUntil([&] { return !server_->requestsFor("/api/usage").empty(); });
            }
            const qint64 group = browser->processId();
            ASSERT_GT(group, 0);
            switch (c.way) {
                case Way::sheetCloses: sheet.reset(); break;
                // Within the allowance: the browser's own last resort (a
                // reading left to its limit outlasts it) ends it otherwise.
                case Way::programQuits: EXPECT_TRUE(browser->shutDown(corvane::testing::scaled(10s))); break;
                case Way::terminated: ::kill(pid_t(group), SIGTERM); break;
                case Way::interrupted: ::kill(pid_t(group), SIGINT); break;
            }
            spinUntil([&] { return !browser->running(); });
            ASSERT_FALSE(browser->running());
            sheet.reset();
            spinUntil([&] { return corvane::testing::processesOfGroup(group).empty(); }, 5000);
            EXPECT_EQ(corvane::testing::processesOfGroup(group), std::vector<int>{});
            printed = captured.text();
        }
        ASSERT_TRUE(browser->lastEnding());
        EXPECT_TRUE(browser->lastEnding()->clean) << browser->lastEnding()->description.toStdString() << "\n" << printed;
        EXPECT_EQ(printed.find("WebEnginePage still not deleted"), std::string::npos) << printed;
    }
    // The signalled ones ended unasked, on purpose.
    browser = std::make_unique<webview::EngineProcess>(corvane::testing::browserOptions(server_->caCertificatePem(), {}));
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
// own browser closes the view and ends the browser process.
TEST(GuidedKeySheetBrowser, LoadsTheKeyPageInTheEngineOnlyWhileShown) {
    application();
    HttpsTestServer server(HttpsTestServer::Options{true, 2, {"platform.openai.com"}});
    ScriptedResponse page = ScriptedResponse::text(200, "<!doctype html><title>keys</title><p>API keys</p>");
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    server.on("GET", "/settings/organization/admin-keys", page);
    webview::EngineProcess browser(corvane::testing::browserOptions(
        server.caCertificatePem(),
        QStringLiteral("MAP platform.openai.com 127.0.0.1:%1, MAP * ~NOTFOUND").arg(server.port())));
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
    views.webView = [&browser] { return &browser; };
    views.webProfilePath = QString::fromStdString((root / "webview").string());
    auto opened = platform::UserDefaults::open("standard", QString::fromStdString((root / "defaults").string()));
    ASSERT_TRUE(opened);
    platform::UserDefaults defaults = *opened;
    defaults.setBool(QString::fromLatin1(ConnectApiKeyGuidedModel::embeddedBrowserKey), true);

    ConnectApiKeyGuidedSheet sheet("openai", services, std::make_shared<StillClipboard>(), defaults, nullptr, views);
    EXPECT_FALSE(sheet.browserView());
    EXPECT_FALSE(browser.running());
    sheet.show();
    ASSERT_TRUE(sheet.browserView());
    // The page commits once the engine has accepted the test CA's certificate.
    corvane::testing::spinFor([&] { return !sheet.browserView()->url().host().isEmpty(); });
    EXPECT_EQ(server.requestsFor("/settings/organization/admin-keys").size(), 1u);
    EXPECT_EQ(sheet.browserView()->url().host(), QStringLiteral("platform.openai.com"));
    EXPECT_TRUE(sheet.browserView()->widget()->isVisible());
    EXPECT_EQ(corvane::testing::xdotool({QStringLiteral("getwindowname"), QString::number(sheet.browserView()->pageWindow())})
                  .value_or(QStringLiteral("OpenAI in Corvane's built-in browser")),
              QStringLiteral("OpenAI in Corvane's built-in browser"));

    QTest::mouseClick(sheet.browserSwitch(), Qt::LeftButton);
    EXPECT_FALSE(sheet.browserView());
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(ConnectApiKeyGuidedModel::embeddedBrowserKey), true));
    corvane::testing::expectEndedCleanly(browser);
    EXPECT_EQ(browser.processesEndedBadly(), 0);
    sheet.close();
    std::filesystem::remove_all(root);
}

// What the engine keeps on disk is what a later start of the program reads.
// The engine writes cookies only every 30 s, so the browser process closes
// the profile once nothing holds it and waits for them: they are on disk
// then, and are found again once the process has gone. The same holds for a
// session taken out just before (a sign-in sheet opened again clears the old
// one): it is gone from the stored profile too, though the engine writes
// removals later than additions.
struct StoredProfileCase {
    const char* name;
    bool clearedBeforeQuitting;
};

// By its name: ctest's names carry the printed parameter, and its bytes
// (a pointer) would give the case another name at every listing.
void PrintTo(const StoredProfileCase& c, std::ostream* out) { *out << c.name; }

class StoredProfileAfterRestart : public ::testing::TestWithParam<StoredProfileCase> {};

TEST_P(StoredProfileAfterRestart, TheEnginesCookiesAreReadOnceItHasClosed) {
    application();
    HttpsTestServer server(HttpsTestServer::Options{true, 2, {"claude.test"}});
    // "/seed" + suffix sets the session and the organisation, each value
    // followed by the suffix. The reopened profile's page sets new values, so
    // the wait can tell them from the stored ones it starts with: the engine
    // tells a replacement as a removal and then an addition.
    for (const std::string suffix : {"", "2"}) {
        ScriptedResponse seed = html("<p>signed in</p>");
        seed.headers.push_back(
            {"Set-Cookie", "sessionKey=" + kSession + suffix + "; Path=/; Max-Age=86400; Secure; HttpOnly"});
        seed.headers.push_back({"Set-Cookie", "lastActiveOrg=" + kOrg + suffix + "; Path=/; Secure"});
        server.on("GET", "/seed" + suffix, seed);
    }
    const auto folder = corvane::testing::makeTempDir("restart") / "webview";
    const QString profilePath = QString::fromStdString(folder.string());
    auto browser = std::make_unique<webview::EngineProcess>(
        corvane::testing::browserOptions(server.caCertificatePem(), QStringLiteral("MAP claude.test 127.0.0.1")));
    const auto readStored = [&] {
        // Not the browser's: what the engine stored.
        BrowserCookieSource source([] { return nullptr; }, profilePath);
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
    const auto settled = [&] {
        std::optional<webview::ProfileClosing> result;
        browser->whenProfileSettled([&](webview::ProfileClosing closing) { result = closing; });
        corvane::testing::spinFor([&] { return result.has_value(); }, 10'000);
        return result;
    };
    // Until both of the page's cookies carry the values it sets.
    const auto seedPage = [&](std::shared_ptr<webview::BrowserSession> session, QWidget& holder,
                              const std::string& suffix) {
        holder.show();
        auto view = browser->createView(session, {}, &holder);
        view->widget()->show();
        view->load(QUrl(QString::fromStdString("https://claude.test:" + std::to_string(server.port()) + "/seed" + suffix)));
        const auto set = [&] {
            int fresh = 0;
            const webview::CookieQuery values{{QStringLiteral("sessionKey"), QStringLiteral("lastActiveOrg")}, {}};
            for (const auto& c : corvane::testing::cookiesOf(*session, values)) {
                fresh += (c.name == QLatin1String("sessionKey") && c.value.toStdString() == kSession + suffix) ||
                         (c.name == QLatin1String("lastActiveOrg") && c.value.toStdString() == kOrg + suffix);
            }
            return fresh == 2;
        };
        corvane::testing::spinFor(set);
        return view;
    };
    {
        QWidget holder;
        auto session = browser->persistentSession(profilePath);
        auto view = seedPage(session, holder, "");
        ASSERT_EQ(corvane::testing::cookiesOf(*session).size(), 2u);

        // A profile a page still shows is not closed.
        session.reset();
        EXPECT_TRUE(browser->openedPersistentSession());
        EXPECT_EQ(settled(), webview::ProfileClosing::keptOpen);
        view.reset();

        if (GetParam().clearedBeforeQuitting) {
            // Stored, then opened again for a page that sets the session once
            // more, and cleared.
            ASSERT_EQ(settled(), webview::ProfileClosing::written);
            ASSERT_TRUE(readStored());
            auto again = browser->persistentSession(profilePath);
            view = seedPage(again, holder, "2");
            ASSERT_EQ(corvane::testing::cookiesOf(*again).size(), 2u);
            view.reset();
            bool cleared = false;
            again->clearDomains({QStringLiteral("claude.test")}, [&] { cleared = true; });
            corvane::testing::spinFor([&] { return cleared; });
            ASSERT_TRUE(cleared);
        }
    }
    ASSERT_EQ(settled(), webview::ProfileClosing::written);
    ASSERT_EQ(browser->openedPersistentSession(), nullptr);
    expectStored();
    // The process has gone, and the engine with it.
    corvane::testing::expectEndedCleanly(*browser);
    EXPECT_EQ(browser->processesEndedBadly(), 0);
    browser.reset();
    expectStored();
}

// The sheet's stand-in for the page says it is busy as a progress bar
// without a range does, and moves a few steps a second: the style's own
// busy bar redraws sixty times a second, which on two busy cores took
// from the page it was waiting for.
TEST(BrowserWaitingBar, SaysItIsBusyAndRedrawsAFewTimesASecond) {
    application();
    webview::BrowserWindowPanel panel(QStringLiteral("Sign in"), {}, nullptr);
    panel.resize(400, 300);
    auto* bar = panel.findChild<QProgressBar*>(QStringLiteral("browserWindowOpening"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 0);
    struct Paints final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    bar->installEventFilter(&paints);
    panel.show();
    corvane::testing::spinFor([&] { return paints.count > 0; }, 5000);
    // Counted once the window's own first drawings are done.
    corvane::testing::spinFor([] { return false; }, 300);
    // Over a second or more (the wait grows with the build), per second.
    const int first = paints.count;
    QElapsedTimer elapsed;
    elapsed.start();
    corvane::testing::spinFor([] { return false; }, 1000);
    const double perSecond = (paints.count - first) * 1000.0 / double(std::max<qint64>(1, elapsed.elapsed()));
    EXPECT_GE(perSecond, 1.0) << "it stands still";
    EXPECT_LE(perSecond, 2.0 * webview::BusyBar::kStepsPerSecond);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredProfileAfterRestart,
                         ::testing::Values(StoredProfileCase{"SignedIn", false},
                                           StoredProfileCase{"ClearedBeforeQuitting", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
