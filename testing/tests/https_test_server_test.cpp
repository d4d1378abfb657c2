// The loopback HTTPS server, driven by libcurl as a real client.
#include "testing/https_test_server.h"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One request for fetch(). The tests fill it with designated initialisers, which C++ accepts only
// in declaration order, so moving a field here breaks callers that name the fields in today's
// order. Fields left out keep these defaults: a GET with no body and a 30 second limit.
struct Fetch {
    std::string url;
    std::string method = "GET";
    std::vector<std::string> headers{};
    std::optional<std::string> body{};
    std::string caFile{};
    std::vector<std::string> resolve{};  // "host:port:address"
    long timeoutSeconds = 30;
    bool noBody = false;  // HEAD
};

// One call of the body callback with its arrival time. libcurl may split or join what the server
// wrote, so pieces need not match scripted chunks one for one.
struct Piece {
    std::string data;
    Clock::time_point at;
};

// What the client saw of one transfer. status stays 0 when no response arrived, so a test that
// expects a failure looks at code instead.
struct Result {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::vector<std::string> headerLines;
    std::vector<Piece> pieces;

    // Looks a header up without regard to case and returns the first match, or nullopt when it is
    // absent. A header that is present but empty gives an empty string.
    std::optional<std::string> header(std::string_view name) const {
        for (const auto& line : headerLines) {
            const auto colon = line.find(':');
            // The length check drops non-matching names early and keeps std::equal inside the
            // line. The status line has no colon before its end, so it is skipped here as well.
            if (colon == std::string::npos || colon != name.size()) continue;
            if (!std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                continue;
            // For "Content-Length: 11\r\n" the colon is at 14, the rest is " 11\r\n", and trimming
            // the leading space and the line end leaves "11".
            std::string v = line.substr(colon + 1);
            v.erase(0, v.find_first_not_of(' '));
            while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
            return v;
        }
        return std::nullopt;
    }
};

// libcurl's write callback. The data is not NUL-terminated, so its length comes from size * n, and
// returning any other count would make libcurl abort the transfer with a write error.
size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* r = static_cast<Result*>(user);
    r->body.append(data, size * n);
    r->pieces.push_back({std::string(data, size * n), Clock::now()});
    return size * n;
}

// libcurl calls this once for each complete header line, line ending included. The status line and
// the blank line that closes the headers arrive here too.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
    static_cast<Result*>(user)->headerLines.emplace_back(data, size * n);
    return size * n;
}

// Runs one blocking transfer on a handle of its own. No connection is reused between calls, so
// each HTTPS fetch does a fresh handshake and a connection broken by one test case cannot affect
// the next.
Result fetch(const Fetch& f) {
    // A function-local static is initialised once even when several threads arrive together, which
    // matters because the concurrency test calls fetch() from six threads.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    EXPECT_TRUE(initialised);
    Result r;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    for (const auto& h : f.headers) headers = curl_slist_append(headers, h.c_str());
    for (const auto& h : f.resolve) resolve = curl_slist_append(resolve, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, f.url.c_str());
    // NOBODY tells libcurl to expect no body after the headers. Sending HEAD as a custom method
    // instead would leave it waiting for the bytes that Content-Length announces. With noBody set,
    // method is ignored.
    if (f.noBody)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, f.method.c_str());
    if (f.body) {
        // libcurl keeps this pointer without copying the bytes, so f.body has to live until the
        // transfer ends. The explicit size lets a body hold NUL bytes; otherwise libcurl would
        // measure it with strlen. CUSTOMREQUEST still decides the verb, so a PUT goes out as PUT.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, f.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(f.body->size()));
    }
    if (!f.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, f.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);  // only the given CA is trusted
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    // Ignores proxy settings from the environment, which could otherwise send loopback requests to
    // a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, f.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r);
    r.code = curl_easy_perform(curl);
    // The status has to be read before cleanup frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(curl);
    // libcurl does not copy these lists, so they are freed only after the transfer is over and the
    // handle is gone.
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    return r;
}

Result get(const HttpsTestServer& server, const std::string& target) {
    return fetch({.url = server.baseUrl() + target, .caFile = server.caFilePath()});
}

TEST(HttpsTestServerTest, ServesScriptedStatusHeadersAndBodyOverVerifiedTls) {
    HttpsTestServer server;
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(server.baseUrl(), "https://127.0.0.1:" + std::to_string(server.port()));

    ScriptedResponse scripted;
    scripted.status = 201;
    scripted.headers = {{"Content-Type", "application/json"}, {"X-Request-Id", "abc-123"}, {"X-Second", "2"}};
    scripted.body = R"({"ok":true})";
    server.on("GET", "/v1/usage", scripted);

    // The route was scripted without a query, so this also shows that on() matches the path alone.
    const Result r = get(server, "/v1/usage?from=2024-01-01");
    ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, R"({"ok":true})");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("X-Request-Id"), "abc-123");
    EXPECT_EQ(r.header("Content-Length"), "11");

    // Scripted headers leave in the order they were given.
    std::vector<std::string> names;
    // rfind with position 0 is a prefix test. It keeps just the two scripted X- headers, so
    // headers the server adds itself do not disturb the order check.
    for (const auto& line : r.headerLines)
        if (line.rfind("X-", 0) == 0) names.push_back(line.substr(0, line.find(':')));
    EXPECT_THAT(names, ElementsAre("X-Request-Id", "X-Second"));

    // HEAD gets the headers, length included, and no body.
    const Result head = fetch({.url = server.url("/v1/usage"), .caFile = server.caFilePath(), .noBody = true});
    ASSERT_EQ(head.code, CURLE_OK) << curl_easy_strerror(head.code);
    EXPECT_EQ(head.status, 404);  // the route is for GET only
    // An empty method matches whatever verb is sent, so the same HEAD request that got 404 now
    // finds the route.
    server.on("", "/v1/usage", scripted);
    const Result head2 = fetch({.url = server.url("/v1/usage"), .caFile = server.caFilePath(), .noBody = true});
    ASSERT_EQ(head2.code, CURLE_OK) << curl_easy_strerror(head2.code);
    EXPECT_EQ(head2.status, 201);
    // The length is still that of the 11-byte scripted body, although none of it is sent.
    EXPECT_EQ(head2.header("Content-Length"), "11");
    EXPECT_TRUE(head2.body.empty());

    // The CA file stays inside the isolated test storage.
    if (const char* root = std::getenv("CORVANE_TEST_ROOT"); root && *root) {
        EXPECT_EQ(server.caFilePath().rfind(root, 0), 0u) << server.caFilePath();
    }
    std::ifstream ca(server.caFilePath());
    std::stringstream pem;
    pem << ca.rdbuf();
    EXPECT_EQ(pem.str(), server.caCertificatePem());
    EXPECT_THAT(pem.str(), HasSubstr("-----BEGIN CERTIFICATE-----"));
}

TEST(HttpsTestServerTest, RecordsRawTargetHeadersInOrderAndBody) {
    HttpsTestServer server;
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, "{}"));

    // Holds an escaped space, an escaped slash and a repeated key, so a server that decoded,
    // normalised or merged the query would fail the comparison with req.target.
    const std::string target = "/oauth/token?grant_type=refresh%20token&x=%2F&x=2";
    const Result r = fetch({.url = server.baseUrl() + target,
                            .method = "POST",
                            .headers = {"X-Zeta: last-letter", "x-alpha: lower case name", "X-Mid: m",
                                        "Content-Type: application/x-www-form-urlencoded"},
                            .body = std::string("code=abc&verifier=d\0e", 21),
                            .caFile = server.caFilePath()});
    ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.status, 200);

    ASSERT_TRUE(server.waitForRequests(1, 5s));
    // A copy of the log. req below refers into it, so it must outlive the checks.
    const auto all = server.requests();
    ASSERT_EQ(all.size(), 1u);
    const RecordedRequest& req = all[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, target);
    EXPECT_EQ(req.path, "/oauth/token");
    // The body has a NUL at index 19 and one more byte after it. The explicit length of 21 keeps
    // both in the expected string, so a log that stopped at the NUL would fail.
    EXPECT_EQ(req.body, std::string("code=abc&verifier=d\0e", 21));
    ASSERT_FALSE(req.headers.empty());
    EXPECT_EQ(req.headers.front().name, "Host");
    EXPECT_EQ(req.header("host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(req.header("X-ALPHA"), "lower case name");

    // header() finds names whatever their case, but the recorded name keeps the client's spelling.
    // Comparing h.name exactly checks spelling and order together.
    std::vector<std::string> custom;
    for (const auto& h : req.headers)
        if (h.name == "X-Zeta" || h.name == "x-alpha" || h.name == "X-Mid") custom.push_back(h.name);
    EXPECT_THAT(custom, ElementsAre("X-Zeta", "x-alpha", "X-Mid"));

    // requestsFor() accepts either the bare path or the full target with its query; both find the
    // same single request.
    EXPECT_EQ(server.requestsFor("/oauth/token").size(), 1u);
    EXPECT_EQ(server.requestsFor(target).size(), 1u);
    EXPECT_TRUE(server.requestsFor("/other").empty());
}

TEST(HttpsTestServerTest, RoutingMatchesMethodAndPathAndAnswersTheRestWith404) {
    HttpsTestServer server;
    server.on("GET", "/a", ScriptedResponse::text(200, "get a"));
    server.on("", "/any", ScriptedResponse::text(200, "any method"));
    // A route for a named method beats the any-method route on the same path, although it was
    // added later. In the same way, an exact target beats a path route below.
    server.on("DELETE", "/any", ScriptedResponse::text(200, "delete wins"));
    server.on("GET", "/q", ScriptedResponse::text(200, "path route"));
    server.onExactTarget("GET", "/q?page=2", ScriptedResponse::text(200, "exact route"));

    struct Case {
        std::string method, target;
        long status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"GET", "/a", 200, "get a"},
        {"GET", "/a?ignored=1", 200, "get a"},
        {"POST", "/a", 404, ""},
        {"GET", "/a/", 404, ""},
        {"GET", "/unscripted", 404, ""},
        {"PUT", "/any", 200, "any method"},
        {"DELETE", "/any", 200, "delete wins"},
        {"GET", "/q?page=1", 200, "path route"},
        {"GET", "/q?page=2", 200, "exact route"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const Result r = fetch({.url = server.baseUrl() + c.target, .method = c.method, .caFile = server.caFilePath()});
        ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
        EXPECT_EQ(r.status, c.status);
        // The text of a 404 is not compared, so the empty strings in the table are only
        // placeholders.
        if (c.status == 200) {
            EXPECT_EQ(r.body, c.body);
        }
    }
    // Requests answered with 404 are logged too, so the count equals the whole table.
    EXPECT_EQ(server.requestCount(), cases.size());

    // Setting a route again replaces it.
    server.on("GET", "/a", ScriptedResponse::text(503, "replaced"));
    EXPECT_EQ(get(server, "/a").status, 503);
    server.clearRoutes();
    EXPECT_EQ(get(server, "/a").status, 404);
}

TEST(HttpsTestServerTest, SequenceGivesNextResponseEachCallAndRepeatsTheLast) {
    HttpsTestServer server;
    server.onSequence("GET", "/retry", {ScriptedResponse::text(500, "one"), ScriptedResponse::text(429, "two"),
                                        ScriptedResponse::text(200, "three")});
    std::vector<long> statuses;
    std::vector<std::string> bodies;
    // Five calls against three scripted responses: calls four and five must repeat the third.
    for (int i = 0; i < 5; ++i) {
        const Result r = get(server, "/retry");
        ASSERT_EQ(r.code, CURLE_OK);
        statuses.push_back(r.status);
        bodies.push_back(r.body);
    }
    EXPECT_THAT(statuses, ElementsAre(500, 429, 200, 200, 200));
    EXPECT_THAT(bodies, ElementsAre("one", "two", "three", "three", "three"));

    // Scripting the route anew restarts the sequence.
    server.onSequence("GET", "/retry", {ScriptedResponse::text(502, "again"), ScriptedResponse::text(200, "ok")});
    // The old sequence had already reached its end, so getting 502 here shows that the position
    // went back to the start along with the new responses.
    EXPECT_EQ(get(server, "/retry").status, 502);
    EXPECT_EQ(get(server, "/retry").status, 200);
}

TEST(HttpsTestServerTest, HandlerRouteSeesTheRecordedRequest) {
    HttpsTestServer server;
    server.onHandler("POST", "/echo", [](const RecordedRequest& req) {
        return ScriptedResponse::text(200, req.method + " " + req.target + " " + req.body);
    });
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    server.onHandler("GET", "/throws", [](const RecordedRequest&) -> ScriptedResponse {
        throw std::runtime_error("boom");
    });
    const Result r = fetch({.url = server.baseUrl() + "/echo?x=1", .method = "POST", .body = "hello",
                            .caFile = server.caFilePath()});
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.body, "POST /echo?x=1 hello");

    // An exception in a handler becomes a 500 whose body carries the exception text, and the
    // client still gets a complete response.
    const Result bad = get(server, "/throws");
    ASSERT_EQ(bad.code, CURLE_OK);
    EXPECT_EQ(bad.status, 500);
    EXPECT_THAT(bad.body, HasSubstr("boom"));
}

TEST(HttpsTestServerTest, CloseEarlyGivesTheClientAnErrorAndTheServerCarriesOn) {
    struct Case {
        CloseEarly mode;
        bool chunked;
    };
    const std::vector<Case> cases = {{CloseEarly::BeforeResponse, false}, {CloseEarly::AfterHeaders, false},
                                     {CloseEarly::MidBody, false},        {CloseEarly::AfterHeaders, true},
                                     {CloseEarly::MidBody, true}};
    HttpsTestServer server;
    server.on("GET", "/fine", ScriptedResponse::text(200, "fine"));
    for (const auto& c : cases) {
        // The trace number packs both fields: its last digit is 1 for a chunked case and 0
        // otherwise, and the digits before it are the mode.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.chunked);
        ScriptedResponse broken = ScriptedResponse::json(200, R"({"usage":[1,2,3,4,5,6,7,8]})");
        broken.closeEarly = c.mode;
        if (c.chunked) broken.chunks = {{"data: 1\n\n", 0ms}, {"data: 2\n\n", 0ms}, {"data: 3\n\n", 0ms}};
        server.on("GET", "/broken", broken);

        const Result r = get(server, "/broken");
        // Once headers have arrived, the client can tell the response was cut short because
        // Content-Length is not met or the final chunk is missing. Only a close before any
        // response has one fixed error code, checked next.
        EXPECT_NE(r.code, CURLE_OK);
        if (c.mode == CloseEarly::BeforeResponse) {
            EXPECT_EQ(r.code, CURLE_GOT_NOTHING);
        }
        // Chunked cases are left out because their data comes from chunks, so comparing it with
        // broken.body would prove nothing.
        if (c.mode == CloseEarly::MidBody && !c.chunked) {
            EXPECT_NE(r.body, broken.body);
        }

        const Result ok = get(server, "/fine");
        ASSERT_EQ(ok.code, CURLE_OK);
        EXPECT_EQ(ok.body, "fine");
    }
    // The request was still recorded although no answer came.
    EXPECT_EQ(server.requestsFor("/broken").size(), cases.size());
}

TEST(HttpsTestServerTest, CertificateVerificationIsOnAndCoversOnlyLoopbackNames) {
    HttpsTestServer server;
    // A second server whose CA file must not validate the first server's certificate.
    HttpsTestServer other;
    server.on("GET", "/x", ScriptedResponse::text(200, "x"));
    const std::string port = std::to_string(server.port());

    const Result wrongCa = fetch({.url = server.baseUrl() + "/x", .caFile = other.caFilePath()});
    EXPECT_EQ(wrongCa.code, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(wrongCa.code);

    struct Case {
        std::string host;
        bool trusted;
    };
    for (const Case& c : {Case{"127.0.0.1", true}, Case{"localhost", true}, Case{"api.example.test", false}}) {
        SCOPED_TRACE(c.host);
        // The resolve entry points the name at loopback without DNS. All three cases therefore
        // reach the same server, and only the name check on the certificate can tell them apart.
        const Result r = fetch({.url = "https://" + c.host + ":" + port + "/x",
                                .caFile = server.caFilePath(),
                                .resolve = {c.host + ":" + port + ":127.0.0.1"}});
        if (c.trusted) {
            EXPECT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
            EXPECT_EQ(r.body, "x");
        } else {
            EXPECT_EQ(r.code, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(r.code);
        }
    }
    // Rejected handshakes never reach the request log.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(HttpsTestServerTest, DelayHoldsTheResponseBack) {
    HttpsTestServer server;
    ScriptedResponse slow = ScriptedResponse::text(200, "late");
    slow.delay = 300ms;
    server.on("GET", "/slow", slow);
    const auto start = Clock::now();
    const Result r = get(server, "/slow");
    const auto elapsed = Clock::now() - start;
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.body, "late");
    // The limit is 50 ms below the scripted delay, to leave room for timer differences.
    EXPECT_GE(elapsed, 250ms);
}

TEST(HttpsTestServerTest, StreamedChunksArriveInOrder) {
    HttpsTestServer server;
    ScriptedResponse stream;
    stream.headers = {{"Content-Type", "text/event-stream"}};
    // The empty piece is a pause only. A zero-length chunk on the wire would end a chunked body,
    // so receiving the two later events shows that it was not sent as one.
    stream.chunks = {{"event: snapshot\ndata: {\"n\":1}\n\n", 0ms},
                     {"", 50ms},
                     {"data: {\"n\":2}\n\n", 150ms},
                     {"data: {\"n\":3}\n\n", 150ms}};
    server.on("GET", "/events", stream);

    const Result r = get(server, "/events");
    ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(r.header("Content-Type"), "text/event-stream");
    EXPECT_EQ(r.body, "event: snapshot\ndata: {\"n\":1}\n\ndata: {\"n\":2}\n\ndata: {\"n\":3}\n\n");
    // With a single piece, front and back would be the same and the time check below would say
    // nothing.
    ASSERT_GE(r.pieces.size(), 2u);
    // The first chunk was delivered before the server had waited out the later ones.
    EXPECT_EQ(r.pieces.front().data.rfind("event: snapshot", 0), 0u);
    // The waits after the first chunk add up to 50 + 150 + 150 = 350 ms, and 50 ms of that is
    // allowed as slack.
    EXPECT_GE(r.pieces.back().at - r.pieces.front().at, 300ms);
}

TEST(HttpsTestServerTest, LargeBodiesAndConcurrentClientsAreRecordedWhole) {
    HttpsTestServer server;
    server.on("PUT", "/upload", ScriptedResponse::text(204, ""));

    std::string big(3 * 1024 * 1024 + 7, '\0');
    // Since 31 is odd, the pattern runs through all 256 byte values before it repeats (7, 38, 69
    // and so on), so NUL, CR and LF all occur in the body.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
    const Result up = fetch({.url = server.baseUrl() + "/upload", .method = "PUT", .body = big,
                             .caFile = server.caFilePath()});
    ASSERT_EQ(up.code, CURLE_OK) << curl_easy_strerror(up.code);
    EXPECT_EQ(up.status, 204);
    ASSERT_EQ(server.requestsFor("/upload").size(), 1u);
    // A plain comparison in EXPECT_TRUE keeps a mismatch from printing two 3 MB strings.
    EXPECT_TRUE(server.requestsFor("/upload")[0].body == big);

    // Empties the log so that the upload does not count towards the 30 requests expected below.
    server.clearRequests();
    server.on("GET", "/n", ScriptedResponse::text(200, "n"));
    constexpr int kThreads = 6, kEach = 5;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    // Each thread takes its own copy of t, because the loop goes on changing it. The rest is
    // captured by reference and stays alive until the joins.
    for (int t = 0; t < kThreads; ++t)
        clients.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                if (get(server, "/n?c=" + std::to_string(t) + "&i=" + std::to_string(i)).status != 200) ++failures;
        });
    for (auto& c : clients) c.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(server.waitForRequests(kThreads * kEach, 5s));
    EXPECT_EQ(server.requestsFor("/n").size(), static_cast<size_t>(kThreads * kEach));
    // Waits briefly for a 31st request that must not come, which also shows that waitForRequests()
    // returns false when its time runs out.
    EXPECT_FALSE(server.waitForRequests(kThreads * kEach + 1, 20ms));
}

TEST(HttpsTestServerTest, StopEndsOpenConnectionsAndRefusesNewOnes) {
    // Held by pointer so that the test can destroy the server and then look for its CA file. The
    // URL and path are copied out first for the same reason.
    auto server = std::make_unique<HttpsTestServer>();
    ScriptedResponse never = ScriptedResponse::text(200, "too late");
    never.delay = 60s;
    server->on("GET", "/hang", never);
    const std::string url = server->baseUrl();
    const std::string caFile = server->caFilePath();

    Result hung;
    // The client's 90 second limit is longer than the 60 second delay, so its own timeout cannot
    // cause the error expected below; a stop() that waited the delay out would let the fetch
    // succeed and fail the test.
    std::thread client([&] { hung = fetch({.url = url + "/hang", .caFile = caFile, .timeoutSeconds = 90}); });
    // The request is logged before its delay has passed. Waiting for it ensures that stop() meets
    // a connection in use, not a client that has yet to connect.
    ASSERT_TRUE(server->waitForRequests(1, 30s));
    server->stop();
    // hung is written by the client thread, so it may be read only after this join.
    client.join();
    EXPECT_NE(hung.code, CURLE_OK);

    EXPECT_EQ(fetch({.url = url + "/hang", .caFile = caFile}).code, CURLE_COULDNT_CONNECT);
    server->stop();  // idempotent
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(caFile));
}

TEST(HttpsTestServerTest, PlainHttpModeServesWithoutTls) {
    HttpsTestServer server(HttpsTestServer::Options{.tls = false});
    EXPECT_FALSE(server.tls());
    EXPECT_TRUE(server.caFilePath().empty());
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
    server.on("GET", "/plain", ScriptedResponse::text(200, "plain"));
    const Result r = fetch({.url = server.baseUrl() + "/plain"});
    ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.body, "plain");
    EXPECT_EQ(server.requests().at(0).target, "/plain");
}

// Reads what the server sends back for raw bytes, until it closes.
std::string exchangeRaw(std::uint16_t port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // A connection that fails or a send that falls short leaves the reply empty, which the
    // caller's check for a 400 then reports. MSG_NOSIGNAL turns a write to a closed peer into an
    // error instead of a SIGPIPE that would end the process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char buf[4096];
        // One recv may return just part of the answer, so the pieces are joined until the server
        // closes (0) or an error occurs (-1).
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return reply;
}

TEST(HttpsTestServerTest, MalformedRequestGets400AndIsNotRecorded) {
    // Without TLS the raw bytes reach the HTTP parser directly, with no handshake needed.
    HttpsTestServer server(HttpsTestServer::Options{.tls = false});
    server.on("GET", "/ok", ScriptedResponse::text(200, "ok"));
    // The first text has no valid request line. The second names a scripted route and fails only
    // on its Content-Length, so a server that ignored the bad value would answer 200.
    for (const std::string& garbage : {std::string("NOT HTTP AT ALL\r\n\r\n"),
                                       std::string("GET /ok HTTP/1.1\r\nHost: x\r\nContent-Length: nope\r\n\r\n")}) {
        SCOPED_TRACE(garbage);
        EXPECT_EQ(exchangeRaw(server.port(), garbage).rfind("HTTP/1.1 400", 0), 0u);
    }
    // This has to come before the valid fetch below, which would itself be logged.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(fetch({.url = server.baseUrl() + "/ok"}).body, "ok");
}

}  // namespace
}  // namespace corvane::testing
