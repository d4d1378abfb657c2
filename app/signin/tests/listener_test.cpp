// The loopback listener over real sockets, and whole sign-ins with the
// browser played by a socket client.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/signin/CallbackListener.h"
#include "app/signin/OpenAiOAuth.h"
#include "app/signin/tests/signin_test_support.h"
#include "testing/https_test_server.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::browse;
using testing::getRequest;

// 22 characters, the length makeState() gives, and all of them can stand in a query without
// percent-encoding.
constexpr const char* kState = "expected-state_22chars";

// A listener on a free port whose one result lands in a future.
struct Listening {
    // The callback fulfils the promise directly. A promise takes one value and a second
    // set_value() throws, so this helper relies on the listener reporting once.
    explicit Listening(CallbackListener::Options options = {})
        : listener(kState, withFreePort(options), [this](CallbackListener::Result r) { promise.set_value(std::move(r)); }) {}
    static CallbackListener::Options withFreePort(CallbackListener::Options o) {
        // Port 0 lets the system pick a free port, so tests don't collide; they read the real
        // number from listener.port().
        o.port = 0;
        return o;
    }
    // The code, or the error's description.
    std::string outcome() {
        // The 20 s limit turns a listener that never reports into a failed comparison instead of a
        // hung test. get() empties the future, so outcome() can be called once per Listening.
        if (future.wait_for(20s) != std::future_status::ready) return "no result";
        auto r = future.get();
        if (auto* c = std::get_if<OAuthCallback>(&r)) return "code " + c->code;
        try {
            // Rethrowing is the way to reach the error inside an exception_ptr. An exception that
            // is not an OAuthError leaves outcome() and fails the test.
            std::rethrow_exception(std::get<std::exception_ptr>(r));
        } catch (const OAuthError& e) {
            return e.description();
        }
    }
    // The order of these three members matters. The future is taken from the promise, so the
    // promise comes first; the listener comes last, so it is built when both exist and destroyed
    // while its callback's promise is still alive.
    std::promise<CallbackListener::Result> promise;
    std::future<CallbackListener::Result> future = promise.get_future();
    CallbackListener listener;
};

// Each row sends one raw request and checks both sides of the decision: the page the browser gets
// and the result the sign-in gets.
TEST(CallbackListener, RequestTable) {
    struct Row {
        std::string request;
        std::string status;
        std::string pageText;
        std::string outcome;
    };
    const std::string ok = "code abc";
    const std::string mismatch = "OAuth callback has mismatched state. Aborted sign-in.";
    // The rows also fix which check wins. An error parameter beats a code sent with it, and
    // without error_description the error's own name is repeated: "access_denied — access_denied".
    // A POST or a wrong path is refused even with the right code and state. The method is
    // case-sensitive, so "get" is not a GET, and an empty code counts as none.
    const Row rows[] = {
        {getRequest("/auth/callback?code=abc&state=" + std::string(kState)), "200 OK", "You can close this tab.", ok},
        {getRequest("/auth/callback?code=abc&state=other"), "400 Bad Request", "Sign-in aborted", mismatch},
        {getRequest("/auth/callback?code=abc"), "400 Bad Request", "state mismatch", mismatch},
        {getRequest("/auth/callback?error=access_denied&error_description=User%20cancelled&state=" + std::string(kState)),
         "400 Bad Request", "Auth0: access_denied — User cancelled",
         "OAuth code exchange failed: Auth0: access_denied — User cancelled"},
        {getRequest("/auth/callback?error=access_denied&code=abc&state=" + std::string(kState)), "400 Bad Request",
         "Auth0: access_denied — access_denied", "OAuth code exchange failed: Auth0: access_denied — access_denied"},
        {getRequest("/auth/callback?code=&state=" + std::string(kState)), "400 Bad Request",
         "did not contain an authorization code", "OAuth callback did not contain an authorization code."},
        {"POST /auth/callback?code=abc&state=" + std::string(kState) + " HTTP/1.1\r\n\r\n", "400 Bad Request",
         "not a GET request", "OAuth callback was not a GET request."},
        {"get /auth/callback?code=abc HTTP/1.1\r\n\r\n", "400 Bad Request", "not a GET request",
         "OAuth callback was not a GET request."},
        {getRequest("/other?code=abc&state=" + std::string(kState)), "400 Bad Request", "wrong path",
         "OAuth callback arrived at the wrong path."},
        {"GET /auth/callback?\xff\xfe HTTP/1.1\r\n\r\n", "400 Bad Request", "malformed", "OAuth callback was malformed."},
        // Two states: the last one is compared.
        {getRequest("/auth/callback?state=other&code=abc&state=" + std::string(kState)), "200 OK", "Signed in", ok},
        {getRequest("/auth/callback?state=" + std::string(kState) + "&code=abc&state=other"), "400 Bad Request",
         "Sign-in aborted", mismatch},
    };
    for (const auto& row : rows) {
        // A listener gives a single result, so every row needs its own.
        Listening l;
        const auto answer = browse(l.listener.port(), row.request);
        // rfind() with position 0 matches only at the start, which makes this a "begins with" test
        // on the status line.
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + row.status + "\r\n", 0), 0u) << row.request << answer;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
        EXPECT_NE(answer.find(row.pageText), std::string::npos) << row.request << answer;
        EXPECT_EQ(l.outcome(), row.outcome) << row.request;
    }
}

// The values arrive percent-encoded and must be decoded first and HTML-escaped after: %3Cscript%3E
// becomes <script> and then &lt;script&gt;. Text from the address would otherwise become markup in
// the page.
TEST(CallbackListener, PageEscapesWhatItShows) {
    Listening l;
    const auto answer = browse(l.listener.port(),
                               getRequest("/auth/callback?error=%3Cscript%3E&error_description=%22x%27%26&state=" +
                                          std::string(kState)));
    // The blank line that ends the headers is four bytes long; the body starts right behind it.
    const auto body = answer.substr(answer.find("\r\n\r\n") + 4);
    EXPECT_NE(body.find("Auth0: &lt;script&gt; — &quot;x&#39;&amp;"), std::string::npos) << body;
    EXPECT_EQ(body.find("<script>"), std::string::npos);
    // Content-Length counts bytes, not characters. The dash in this page takes three bytes in
    // UTF-8, so a count of characters would be too small and the browser would cut the page short.
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(body.rfind("<!doctype html>\n<html lang=\"pl\">\n", 0), 0u);
}

// Covers a listener that must serve several connections side by side: the first one stays silent,
// and the deciding one comes over IPv6 with its request in two parts.
TEST(CallbackListener, IdleConnectionFirstAndASplitRequestStillDecide) {
    Listening l;
    testing::BrowserConnection idle(l.listener.port());  // a browser's speculative connection
    ASSERT_TRUE(idle.connected());
    testing::BrowserConnection real(l.listener.port(), /*ipv6=*/true);
    ASSERT_TRUE(real.connected());
    const auto request = getRequest("/auth/callback?code=split&state=" + std::string(kState));
    // The first 20 bytes are "GET /auth/callback?c", so the cut falls inside the query. The pause
    // makes it likely that the listener reads the parts separately and has to keep the first until
    // the rest arrives.
    real.send(request.substr(0, 20));
    std::this_thread::sleep_for(100ms);
    real.send(request.substr(20));
    EXPECT_EQ(real.readAll().rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_EQ(l.outcome(), "code split");
    EXPECT_EQ(idle.readAll(), "");  // closed unanswered

    // After the result nothing more is answered.
    testing::BrowserConnection late(l.listener.port());
    // Both outcomes are fine here: the connection may be refused, or accepted and then closed.
    // What must not happen is an answer.
    if (late.connected()) {
        late.send(getRequest("/auth/callback?code=late&state=" + std::string(kState)));
        EXPECT_EQ(late.readAll(), "");
    }
}

// Dropping an idle connection is not a result. The listener goes on accepting, and the next
// browser still completes the sign-in.
TEST(CallbackListener, IdleConnectionIsDroppedAfterTheIdleLimit) {
    CallbackListener::Options options;
    // Short, so that the drop comes long before readAll() in the test gives up after 20 s; an
    // empty string alone would not tell the two apart.
    options.idleLimit = 50ms;
    Listening l(options);
    testing::BrowserConnection idle(l.listener.port());
    EXPECT_EQ(idle.readAll(), "");  // the listener closed it
    EXPECT_EQ(browse(l.listener.port(), getRequest("/auth/callback?code=c&state=" + std::string(kState))).substr(0, 15),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(l.outcome(), "code c");
}

// The listener needs its port on both loopback addresses, so a port taken on just one of them must
// count as busy.
TEST(CallbackListener, BusyPortOnEitherAddressAndThePortIsFreeAgainAfterAResult) {
    for (bool ipv6 : {false, true}) {
        // Port 0 makes the blocker take a free port first; the listener is then pointed at exactly
        // that number.
        testing::PortBlocker blocker(0, ipv6);
        ASSERT_TRUE(blocker.ok());
        CallbackListener::Options options;
        options.port = blocker.port();
        try {
            CallbackListener listener(kState, options, [](CallbackListener::Result) {});
            ADD_FAILURE() << "bound a busy port, ipv6=" << ipv6;
        } catch (const OAuthError& e) {
            // Compares the whole error with portBusy(), so another failure while binding does not
            // pass as a busy port.
            EXPECT_EQ(e, OAuthError::portBusy());
        }
    }

    std::uint16_t port;
    {
        // The block destroys the listener before the port is bound again. The finished connection
        // may still linger in TCP's TIME_WAIT state, and the new bind has to succeed all the same.
        Listening l;
        port = l.listener.port();
        browse(port, getRequest("/auth/callback?code=abc&state=" + std::string(kState)));
        EXPECT_EQ(l.outcome(), "code abc");
    }
    CallbackListener::Options again;
    again.port = port;
    // The temporary listener is destroyed within the statement; only the bind in its constructor
    // is tested.
    EXPECT_NO_THROW(CallbackListener(kState, again, [](CallbackListener::Result) {}));
}

// ---- whole sign-ins ----

class SignIn : public ::testing::Test {
protected:
    // Port 0 again: whole sign-ins listen on a free port, not on the one named in the redirect
    // address.
    SignIn() { options.port = 0; }
    ~SignIn() override {
        // Destroying a std::thread that is still joinable ends the process, so the browser is
        // joined even when a test stops early.
        if (browser.joinable()) browser.join();
    }
    // The browser: follows the sign-in page straight back to the callback.
    void browserAnswers(std::function<std::string(const std::string& state)> target) {
        // Called by startLogin() once the listener is up, so listeningPort() is already the real
        // port. The request goes out on its own thread because startLogin() starts waiting for the
        // callback only after this returns. Set it before oauth is built, since the options are
        // handed to the constructor.
        options.openBrowser = [this, target](const std::string& url) {
            openedUrl = url;
            // Taken from the address itself, as a real service would echo it; the test never knows
            // the state in advance. An address without a state would make this dereference
            // invalid.
            const auto state = *testing::queryValue(url, "state");
            const auto port = oauth->listeningPort();
            // Assigning to a thread that is still joinable ends the process, so a test that signs
            // in twice must join the earlier browser first.
            browser = std::thread([port, request = getRequest(target(state))] { browse(port, request); });
            return true;
        };
    }

    testing::HttpsTestServer server;
    std::shared_ptr<testing::RecordingAudit> audit = std::make_shared<testing::RecordingAudit>();
    // Built from server and audit, so it has to be declared after both.
    OpenAiOAuth::Environment environment = testing::loopbackEnvironment(server, audit);
    OpenAiOAuth::Options options;
    std::unique_ptr<OpenAiOAuth> oauth;
    std::string openedUrl;
    std::thread browser;
};

TEST_F(SignIn, CodeIsExchangedWithTheVerifierAndTheAccountIsRead) {
    const auto idToken = testing::makeJwt(R"({"https://identity.example/auth":{"chatgpt_account_id":"acct-1"}})");
    server.on("POST", "/oauth/token",
              testing::ScriptedResponse::json(
                  200, R"({"access_token":"at","refresh_token":"rt","id_token":")" + idToken + R"(","expires_in":60})"));
    // Hands the state back unchanged with a fixed code, which should then turn up in the token
    // request.
    browserAnswers([](const std::string& state) { return "/auth/callback?code=the-code&state=" + state; });
    oauth = std::make_unique<OpenAiOAuth>(environment, options);

    EXPECT_EQ(oauth->startLogin(), (OpenAiOAuth::RefreshTokenResult{"at", "rt", "acct-1"}));
    const auto requests = server.requestsFor("/oauth/token");
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = requests[0].body;
    // queryValue() looks for a '?', so one is put in front of the form body. It doesn't decode,
    // which is fine for a verifier made of letters, digits, '-' and '_'.
    const auto verifier = *testing::queryValue("?" + body, "code_verifier");
    // Ties both halves of PKCE together: the challenge sent with the browser must be derived from
    // the very verifier sent to the token endpoint.
    EXPECT_EQ(OpenAiOAuth::codeChallenge(verifier), testing::queryValue(openedUrl, "code_challenge"));
    // The redirect address names port 1455 although the listener sits on a free port: it comes
    // from the configuration, not from options.port. Here it is percent-encoded, unlike in the
    // authorize address.
    EXPECT_EQ(body, "grant_type=authorization_code&code=the-code&code_verifier=" + verifier +
                        "&redirect_uri=http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback"
                        "&client_id=app_ABCDEFGHIJKLMNOPQRSTUVWX");
    // A single entry for the whole sign-in, with the bare host and no status code even on success.
    EXPECT_EQ(audit->entries(),
              (std::vector<testing::AuditEntry>{{"127.0.0.1", "ChatGPT sign-in token", "ok", std::nullopt}}));
    // 0 means that nothing is listening; the port is given up once the login returns.
    EXPECT_EQ(oauth->listeningPort(), 0);
}

// One OpenAiOAuth goes through several logins in a row, which also shows that a failed login
// leaves it usable.
TEST_F(SignIn, FailuresOfTheExchangeAndTheIdentityToken) {
    browserAnswers([](const std::string& state) { return "/auth/callback?code=c&state=" + state; });
    oauth = std::make_unique<OpenAiOAuth>(environment, options);
    auto failure = [&]() -> std::string {
        // The previous login's browser thread must be joined before startLogin() assigns a new
        // one.
        if (browser.joinable()) browser.join();
        try {
            oauth->startLogin();
            return "succeeded";
        } catch (const OAuthError& e) {
            return e.description();
        } catch (const OAuthJsonError&) {
            return "json reader error";
        }
    };
    server.on("POST", "/oauth/token", testing::ScriptedResponse::json(400, "{}"));
    EXPECT_EQ(failure(), "OAuth code exchange failed: HTTP 400");
    EXPECT_EQ(audit->entries(),
              (std::vector<testing::AuditEntry>{{"127.0.0.1", "ChatGPT sign-in token", "error", std::nullopt}}));
    // Valid JSON of the wrong shape gives the exchange's fixed text, while claims that don't
    // parse, as in the "{" token below, surface as the reader's own error type.
    server.on("POST", "/oauth/token", testing::ScriptedResponse::json(200, "[]"));
    EXPECT_EQ(failure(), "OAuth code exchange failed: niepoprawny JSON z token endpoint");
    // A sign-in requires an identity token even when an access token came; a refresh does not.
    server.on("POST", "/oauth/token", testing::ScriptedResponse::json(200, R"({"access_token":"at"})"));
    EXPECT_EQ(failure(), "Could not read id_token from OAuth response.");
    server.on("POST", "/oauth/token", testing::ScriptedResponse::json(
                                          200, R"({"access_token":"at","id_token":")" + testing::makeJwt("{") + R"("})"));
    EXPECT_EQ(failure(), "json reader error");
    // No account anywhere: still a sign-in, with an empty account id.
    server.on("POST", "/oauth/token", testing::ScriptedResponse::json(
                                          200, R"({"access_token":"at","id_token":")" + testing::makeJwt("{}") + R"("})"));
    if (browser.joinable()) browser.join();
    // Here a missing account is an empty string, whereas a refresh reports it as nullopt.
    EXPECT_EQ(oauth->startLogin().accountId, "");
}

TEST_F(SignIn, BrowserThatDoesNotOpenEndsAtOnceAndFreesThePort) {
    std::uint16_t port = 0;
    options.openBrowser = [&](const std::string&) {
        // Read while the listener is still up; after the failure listeningPort() could no longer
        // tell which port to probe.
        port = oauth->listeningPort();
        return false;
    };
    oauth = std::make_unique<OpenAiOAuth>(environment, options);
    try {
        oauth->startLogin();
        ADD_FAILURE();
    } catch (const OAuthError& e) {
        EXPECT_EQ(e.description(), "Could not open the default browser.");
    }
    // Also proves that the opener was called at all, since port starts at 0.
    ASSERT_NE(port, 0);
    EXPECT_FALSE(testing::BrowserConnection(port).connected());
    // The login ended before a token request, so there was no connection to record.
    EXPECT_TRUE(audit->entries().empty());
}

TEST_F(SignIn, CancelDuringTheWaitIsACancellationAndNoCallbackMeansATimeOut) {
    std::promise<void> opened;
    options.openBrowser = [&](const std::string&) {
        opened.set_value();
        return true;
    };
    oauth = std::make_unique<OpenAiOAuth>(environment, options);
    auto login = std::async(std::launch::async, [&] { oauth->startLogin(); });
    // Waits until the login has reached the browser step, so the cancel hits a login in progress
    // and not one that has yet to begin.
    opened.get_future().wait();
    oauth->cancel();
    // get() rethrows what the login threw on its own thread.
    EXPECT_THROW(login.get(), OAuthCancelled);
    oauth->cancel();  // again: harmless

    // A cancel between beginLogin() and the blocking half still lands.
    const auto ticket = oauth->beginLogin();
    oauth->cancel();
    EXPECT_THROW(oauth->startLogin(ticket), OAuthCancelled);

    options.callbackTimeout = 1s;
    // Replaces the opener above, whose promise can't be fulfilled a second time. The browser
    // "opens" but nobody calls back, so only the timeout can end the wait.
    options.openBrowser = [](const std::string&) { return true; };
    oauth = std::make_unique<OpenAiOAuth>(environment, options);
    try {
        oauth->startLogin();
        ADD_FAILURE();
    } catch (const OAuthError& e) {
        EXPECT_EQ(e, OAuthError::timedOut());
    }
    EXPECT_EQ(oauth->listeningPort(), 0);
}

}  // namespace
}  // namespace corvane
