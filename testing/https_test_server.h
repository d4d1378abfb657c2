// Loopback HTTPS server for tests: scripted responses per route, every request
// recorded. It makes its own throwaway CA at start; clients under test trust it
// through caFilePath() (e.g. CURLOPT_CAINFO), with verification left on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};
using HttpHeaders = std::vector<HttpHeader>;

// Where a scripted response breaks off. The connection is dropped without a
// TLS close_notify, so the client sees a broken transfer.
enum class CloseEarly {
    None,
    BeforeResponse,  // request read, nothing sent back
    AfterHeaders,    // status line and headers sent, no body
    MidBody,         // headers and the first half of the body (or of the chunks)
};

struct ResponseChunk {
    std::string data;  // empty data only waits; it never ends the stream
    std::chrono::milliseconds delayBefore{0};
    // Sent this many times in a row (after one delay): large bodies without
    // holding them in memory.
    std::size_t repeat = 1;
};

struct ScriptedResponse {
    int status = 200;
    HttpHeaders headers;  // sent in this order; Content-Length is added unless given
    std::string body;
    std::chrono::milliseconds delay{0};  // wait before sending anything
    CloseEarly closeEarly = CloseEarly::None;
    // Non-empty: the body is sent with chunked transfer encoding, one chunk at a
    // time after its delay, and `body` is ignored.
    std::vector<ResponseChunk> chunks;

    static ScriptedResponse json(int status, std::string body);
    static ScriptedResponse text(int status, std::string body);
    // A web page ("text/html; charset=UTF-8").
    static ScriptedResponse html(int status, std::string body);
    // Exactly these headers (none added but Content-Length).
    static ScriptedResponse with(int status, HttpHeaders headers, std::string body);
    // What a service behind a bot check answers a client it takes for a bot:
    // 403, "cf-mitigated: challenge" and the check's "Just a moment..." page
    // with `script` in it (a browser's answer to the check: it sets a cookie
    // and loads the page again).
    static ScriptedResponse botCheck(const std::string& script = {});
    static std::string botCheckPage(const std::string& script = {});
};

struct RecordedRequest {
    std::string method;
    std::string target;   // raw request target, exactly as sent
    std::string path;     // target without the query
    HttpHeaders headers;  // in received order, names as sent
    std::string body;

    // First value of the header with this name (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
};

class HttpsTestServer {
public:
    struct Options {
        bool tls = true;  // false: plain HTTP, no CA file
        int threads = 2;
        // Further host names the certificate covers (a browser test maps
        // them to 127.0.0.1).
        std::vector<std::string> dnsNames;
        // 0: any free port. A test in a network namespace of its own may
        // take the service's own (443).
        std::uint16_t port = 0;
    };
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    HttpsTestServer();
    explicit HttpsTestServer(Options options);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Drops every open connection and joins the server threads. Idempotent.
    void stop();

    std::uint16_t port() const;
    std::string baseUrl() const;  // "https://127.0.0.1:<port>" ("http://" without TLS)
    std::string url(std::string_view target) const;  // baseUrl() + target
    bool tls() const;
    std::string caFilePath() const;  // PEM of the throwaway CA; empty without TLS
    std::string caCertificatePem() const;

    // Routes match on method and path (query ignored). A route set with an
    // exact target wins over a path route. An empty method matches any method.
    // Setting a route again replaces it and restarts its sequence.
    void on(std::string method, std::string path, ScriptedResponse response);
    // Successive calls get the next response; the last one repeats.
    void onSequence(std::string method, std::string path, std::vector<ScriptedResponse> responses);
    void onExactTarget(std::string method, std::string target, ScriptedResponse response);
    // Computed per request, on a server thread.
    void onHandler(std::string method, std::string path, Handler handler);
    void clearRoutes();

    std::vector<RecordedRequest> requests() const;
    // Requests whose path (or exact raw target) equals `pathOrTarget`.
    std::vector<RecordedRequest> requestsFor(std::string_view pathOrTarget) const;
    std::size_t requestCount() const;
    // True once at least n requests have been recorded.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    void clearRequests();
    std::size_t acceptedConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::testing
