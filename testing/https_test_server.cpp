// Loopback HTTPS server for tests.
#include "testing/https_test_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/base/atomic_file.h"

namespace corvane::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
namespace fs = std::filesystem;

namespace {

// The size check comes first because std::equal reads as many characters from b as a has.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, so bytes above 127 go through
               // unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Lets a header the script sets itself win over the one the server would compute, as applyHeaders
// and respond do for Connection, Transfer-Encoding and Content-Length.
bool hasHeader(const HttpHeaders& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return equalsIgnoreCase(h.name, name); });
}

[[noreturn]] void throwOpenSsl(const char* what) {
    throw std::runtime_error(std::string("test server: ") + what + " failed");
}

// ---- throwaway CA and leaf certificate ----

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The two null arguments select OpenSSL's default library context and property query.
PkeyPtr makeKey() {
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) throwOpenSsl("key generation");
    return key;
}

// The key identifier values ("hash", "keyid:always") are computed from the certificates in the
// context, so cert must have its public key and issuer its subject key identifier before this is
// called for them.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throwOpenSsl("certificate extension");
    // X509_add_ext stores a copy, so ext is freed here whether or not the call succeeded.
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    if (!ok) throwOpenSsl("adding certificate extension");
}

// issuer == nullptr makes a self-signed CA certificate.
X509Ptr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        const std::vector<std::string>& extraDnsNames = {}) {
    X509Ptr cert(X509_new());
    if (!cert) throwOpenSsl("X509_new");
    X509* x = cert.get();
    // The field counts from zero: 2 means X.509 v3, the version that may carry extensions.
    X509_set_version(x, 2);

    // Random serials keep two servers' certificates from looking alike.
    BIGNUM* serial = BN_new();
    // At most 63 random bits, so the serial is not negative and fits in eight bytes.
    if (!serial || !BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
        !BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(x))) {
        BN_free(serial);
        throwOpenSsl("certificate serial");
    }
    BN_free(serial);

    // Valid from an hour ago, so a client whose clock runs slightly behind still accepts the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    // Years, not days: the real-program checks move the program's clock
    // to days of next year and the leap year after.
    X509_gmtime_adj(X509_getm_notAfter(x), 6L * 366 * 24 * 3600);
    // Must precede the extensions, because the subject key identifier is a hash of this key.
    if (!X509_set_pubkey(x, key)) throwOpenSsl("X509_set_pubkey");

    // This name belongs to the certificate and is edited in place, so it is not freed. The length
    // -1 makes OpenSSL measure the string itself.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Corvane tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate names itself as issuer, so the subject entries have to be complete
    // by now.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);

    // For the CA the extension issuer is the certificate itself, which is why its subject key
    // identifier is added before the authority one that looks it up.
    X509* extIssuer = issuer ? issuer : x;
    if (!issuer) {
        // pathlen:0 lets this CA sign leaf certificates but no further CA beneath it.
        addExtension(x, extIssuer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(x, extIssuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(x, extIssuer, NID_subject_key_identifier, "hash");
        addExtension(x, extIssuer, NID_authority_key_identifier, "keyid:always");
    } else {
        addExtension(x, extIssuer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, extIssuer, NID_key_usage, "critical,digitalSignature");
        addExtension(x, extIssuer, NID_ext_key_usage, "serverAuth");
        std::string names = "IP:127.0.0.1,DNS:localhost";
        for (const auto& n : extraDnsNames) names += ",DNS:" + n;
        addExtension(x, extIssuer, NID_subject_alt_name, names.c_str());
        addExtension(x, extIssuer, NID_subject_key_identifier, "hash");
        addExtension(x, extIssuer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers every field and extension set above. The
    // call returns the signature's size, or 0 on failure.
    if (!X509_sign(x, issuerKey, EVP_sha256())) throwOpenSsl("X509_sign");
    return cert;
}

std::string toPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_X509(bio.get(), cert)) throwOpenSsl("PEM_write_bio_X509");
    char* data = nullptr;
    // data points into the BIO's own buffer and has no terminating null, so the string is built
    // from the length and copied before bio is freed.
    const long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(len));
}

// Atomic replace, so a reader never sees half a PEM; failures end the test set-up.
void writePemFile(const fs::path& target, const std::string& content) {
    // Mode 0600: only the owner may read or write the file.
    auto written = corvane::platform::writeFileAtomically(target, content, 0600);
    if (!written)
        throw std::system_error(written.error().sysErrno, std::generic_category(),
                                "test server: " + written.error().message);
}

fs::path makePrivateDir() {
    fs::path base;
    // A variable that is set but empty counts as unset and falls back to the system's temporary
    // directory.
    if (const char* root = std::getenv("CORVANE_TEST_ROOT"); root && *root) {
        base = root;
        fs::create_directories(base);
    } else {
        base = fs::temp_directory_path();
    }
    std::string pattern = (base / "https-server-XXXXXX").string();
    // mkdtemp creates the directory for the owner alone and overwrites the X's inside pattern, so
    // pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "test server: mkdtemp");
    return fs::path(pattern);
}

std::string pathOf(std::string_view target) {
    // Without a '?' q is npos and substr keeps the whole target; "/a?b=1" gives "/a".
    const auto q = target.find('?');
    return std::string(target.substr(0, q));
}

// One row of the routing table. When handler is set it decides the answer and responses is not
// looked at.
struct Route {
    std::string method;  // empty: any
    std::string key;     // path, or raw target when exact
    bool exact = false;
    std::vector<ScriptedResponse> responses;
    // Counts the answers taken from responses. It keeps growing past the end, and responseFor
    // clamps it to the last entry.
    std::size_t next = 0;
    HttpsTestServer::Handler handler;
};

}  // namespace

ScriptedResponse ScriptedResponse::json(int status, std::string body) {
    return with(status, {{"Content-Type", "application/json"}}, std::move(body));
}

ScriptedResponse ScriptedResponse::text(int status, std::string body) {
    return with(status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(body));
}

ScriptedResponse ScriptedResponse::html(int status, std::string body) {
    return with(status, {{"Content-Type", "text/html; charset=UTF-8"}}, std::move(body));
}

ScriptedResponse ScriptedResponse::with(int status, HttpHeaders headers, std::string body) {
    ScriptedResponse r;
    r.status = status;
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

// The script goes into the page as it is, without escaping, so a "</script>" inside it would end
// the element early.
std::string ScriptedResponse::botCheckPage(const std::string& script) {
    return "<!DOCTYPE html><html lang=\"en-US\"><head><title>Just a moment...</title></head><body>"
           "<noscript>Enable JavaScript and cookies to continue</noscript><script>" +
           script + "</script></body></html>";
}

// The 403 status and the cf-mitigated header mark the answer as a challenge, so a client can
// recognise it without reading the page.
ScriptedResponse ScriptedResponse::botCheck(const std::string& script) {
    return with(403, {{"Content-Type", "text/html; charset=UTF-8"}, {"cf-mitigated", "challenge"}},
                botCheckPage(script));
}

// The first header with that name wins, in any letter case. nullopt means absent, which differs
// from a header present with an empty value.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoreCase(h.name, name)) return h.value;
    return std::nullopt;
}

namespace {

// Shared by the test's thread and the server's threads. mu guards routes and recorded; options,
// the CA texts, port and sslContext are filled in before the threads start and are read without a
// lock afterwards.
struct ServerState {
    using Handler = HttpsTestServer::Handler;
    HttpsTestServer::Options options;
    fs::path dir;
    std::string caPem;
    std::string caFile;
    std::uint16_t port = 0;

    mutable std::mutex mu;
    mutable std::condition_variable recordedCv;
    std::vector<Route> routes;
    std::vector<RecordedRequest> recorded;
    std::atomic<std::size_t> accepted{0};

    std::mutex stopMu;
    bool stopped = false;
    // Declared before ioc, so it is destroyed after it and outlives the connections suspended
    // there.
    std::unique_ptr<ssl::context> sslContext;
    std::unique_ptr<asio::io_context> ioc;
    // Keeps run() from returning while nothing is pending; stop() lets go of it.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::vector<std::thread> threads;

    // dir is empty for a plain HTTP server. Errors are ignored because a destructor must not
    // throw.
    ~ServerState() {
        if (!dir.empty()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

    // A route with the same exactness, method and key is replaced, so setting a sequence again
    // starts it from its first response. An exact and a path route with the same key exist side by
    // side.
    void setRoute(Route route) {
        std::lock_guard lock(mu);
        auto same = [&](const Route& r) {
            return r.exact == route.exact && r.method == route.method && r.key == route.key;
        };
        routes.erase(std::remove_if(routes.begin(), routes.end(), same), routes.end());
        routes.push_back(std::move(route));
    }

    void record(const RecordedRequest& request) {
        {
            std::lock_guard lock(mu);
            recorded.push_back(request);
        }
        // Notified after the lock is released, so a thread woken in waitForRequests does not run
        // straight into a held mutex.
        recordedCv.notify_all();
    }

    // Runs on a server thread, at the same time for several connections when there is more than
    // one thread. The table is searched under mu, but a handler is called without it.
    ScriptedResponse responseFor(const RecordedRequest& request) {
        // Copied out of the table so it can run unlocked: a handler may add routes or read the
        // requests without deadlock, and found is not used once mu is released.
        Handler handler;
        {
            std::lock_guard lock(mu);
            Route* found = nullptr;
            // Exact target before path; a named method before "any method".
            for (bool exact : {true, false}) {
                // Four passes in falling priority. For GET "/a?x=1" an exact route for any method
                // on "/a?x=1" beats a GET route on the path "/a".
                for (bool anyMethod : {false, true}) {
                    for (auto& r : routes) {
                        if (r.exact != exact || r.method.empty() != anyMethod) continue;
                        if (!anyMethod && r.method != request.method) continue;
                        if (r.key != (exact ? request.target : request.path)) continue;
                        found = &r;
                        break;
                    }
                    if (found) break;
                }
                if (found) break;
            }
            if (!found)
                return ScriptedResponse::text(404, "no scripted response for " + request.method + " " +
                                                       request.target + "\n");
            if (found->handler) {
                handler = found->handler;
            } else {
                // Needed before the clamp below, where size() - 1 would wrap around for an empty
                // sequence.
                if (found->responses.empty()) return ScriptedResponse::text(500, "empty sequence\n");
                // The last response repeats for ever: three responses are served as 0, 1, 2, 2, 2.
                const std::size_t i = std::min(found->next, found->responses.size() - 1);
                ++found->next;
                return found->responses[i];
            }
        }
        // A standard exception reaches the client as a 500 with its text. Anything else thrown
        // ends the connection without an answer.
        try {
            return handler(request);
        } catch (const std::exception& e) {
            return ScriptedResponse::text(500, std::string("handler threw: ") + e.what() + "\n");
        }
    }
};

}  // namespace

// Adds nothing to ServerState, but lets the unnamed namespace's functions work on the state
// through the base type, without naming the class's nested one.
struct HttpsTestServer::Impl : ServerState {};

namespace {

using Impl = ServerState;
// Errors come back as the first element of a tuple instead of being thrown, so each await below
// checks its own error code.
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

// Suspends only the calling coroutine, not the thread, so other connections go on during a
// scripted delay.
asio::awaitable<void> sleepFor(std::chrono::milliseconds d) {
    if (d.count() <= 0) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(d);
    co_await timer.async_wait(kAwait);
}

template <class Stream>
void dropConnection(Stream& stream) {
    beast::error_code ignored;
    // Reaches the TCP socket beneath the TLS layer, or the socket itself on a plain connection.
    // Errors are ignored, since the peer may have closed first.
    auto& sock = beast::get_lowest_layer(stream);
    sock.shutdown(tcp::socket::shutdown_both, ignored);
    sock.close(ignored);
}

template <class Message>
void applyHeaders(Message& res, const ScriptedResponse& r, unsigned version, bool keepAlive) {
    res.version(version);
    res.result(static_cast<unsigned>(r.status));
    // insert, not set, so a name given twice, such as two Set-Cookie headers, is sent twice.
    for (const auto& h : r.headers) res.insert(h.name, h.value);
    // Comes after version() because what keep-alive looks like depends on it. A scripted
    // "Connection: close" stays, and respond reads it back through res.keep_alive() and ends the
    // connection.
    if (!hasHeader(r.headers, "Connection")) res.keep_alive(keepAlive);
}

// Sends one scripted response; returns whether the connection may carry another request.
template <class Stream>
asio::awaitable<bool> respond(Stream& stream, const ScriptedResponse& r, unsigned version, bool keepAlive,
                              bool headRequest) {
    // The delay applies to BeforeResponse too: the client waits, then sees the connection close
    // without a byte.
    co_await sleepFor(r.delay);
    if (r.closeEarly == CloseEarly::BeforeResponse) co_return false;

    // Once there are chunks, r.body is not used.
    if (!r.chunks.empty()) {
        http::response<http::empty_body> res;
        applyHeaders(res, r, version, keepAlive);
        if (!hasHeader(r.headers, "Transfer-Encoding")) res.chunked(true);
        http::response_serializer<http::empty_body> sr{res};
        auto [ec, n] = co_await http::async_write_header(stream, sr, kAwait);
        if (ec || r.closeEarly == CloseEarly::AfterHeaders) co_return false;
        // MidBody sends the first half, rounded down: 2 of 5 chunks, or none of a single one.
        const std::size_t cut =
            r.closeEarly == CloseEarly::MidBody ? r.chunks.size() / 2 : r.chunks.size();
        for (std::size_t i = 0; i < cut; ++i) {
            const auto& chunk = r.chunks[i];
            co_await sleepFor(chunk.delayBefore);
            // Its delay has already passed, so an empty chunk serves as a pure pause.
            if (chunk.data.empty()) continue;  // a zero-size chunk would end the body
            // The data goes out as `repeat` separate chunks, with the delay only before the first.
            for (std::size_t rep = 0; rep < chunk.repeat; ++rep) {
                auto [wec, wn] = co_await asio::async_write(
                    stream, http::make_chunk(asio::buffer(chunk.data)), kAwait);
                if (wec) co_return false;
            }
        }
        // Leaving out the closing zero-size chunk is what makes the client see a truncated body.
        if (cut < r.chunks.size()) co_return false;
        auto [lec, ln] = co_await asio::async_write(stream, http::make_chunk_last(), kAwait);
        co_return !lec && res.keep_alive();
    }

    http::response<http::string_body> res;
    applyHeaders(res, r, version, keepAlive);
    res.body() = r.body;
    // 1xx, 204 and 304 carry no body and so no length.
    const bool bodyless = (r.status >= 100 && r.status < 200) || r.status == 204 || r.status == 304;
    // A scripted Content-Length is sent unchanged even when it disagrees with the body, so a test
    // can script a wrong length.
    if (!bodyless && !hasHeader(r.headers, "Content-Length") && !hasHeader(r.headers, "Transfer-Encoding"))
        res.content_length(r.body.size());
    // HEAD gets the same headers as GET, Content-Length included, but no body.
    if (headRequest && r.closeEarly == CloseEarly::None) {
        http::response_serializer<http::string_body> sr{res};
        auto [ec, n] = co_await http::async_write_header(stream, sr, kAwait);
        co_return !ec && res.keep_alive();
    }
    if (r.closeEarly == CloseEarly::None) {
        auto [ec, n] = co_await http::async_write(stream, res, kAwait);
        co_return !ec && res.keep_alive();
    }
    // Left here are AfterHeaders and MidBody. The header announces the full length, then nothing
    // or half the body follows: 5 of 10 bytes, and none of a one-byte body.
    http::response_serializer<http::string_body> sr{res};
    auto [ec, n] = co_await http::async_write_header(stream, sr, kAwait);
    if (!ec && r.closeEarly == CloseEarly::MidBody && r.body.size() >= 2)
        co_await asio::async_write(stream, asio::buffer(r.body.data(), r.body.size() / 2), kAwait);
    co_return false;
}

template <class Stream>
asio::awaitable<void> serveRequests(Impl* impl, Stream& stream) {
    // Lives across requests, because a read may already have taken in the start of the next one.
    beast::flat_buffer buffer;
    for (;;) {
        // A parser handles one message, so each request gets a new one.
        http::request_parser<http::string_body> parser;
        parser.header_limit(1u << 20);
        parser.body_limit(std::uint64_t{64} << 20);
        // The header is read on its own so that an Expect can be answered before the client sends
        // the body.
        auto [hec, hn] = co_await http::async_read_header(stream, buffer, parser, kAwait);
        if (!hec) {
            // Answer at once so clients do not sit out their Expect timeout.
            if (equalsIgnoreCase(parser.get()[http::field::expect], "100-continue")) {
                http::response<http::empty_body> cont{http::status::continue_, parser.get().version()};
                auto [cec, cn] = co_await http::async_write(stream, cont, kAwait);
                if (cec) co_return;
            }
            // Continues with the same parser and buffer, so the header is not parsed again.
            auto [bec, bn] = co_await http::async_read(stream, buffer, parser, kAwait);
            hec = bec;
        }
        if (hec) {
            // Any parse error shares this category, the two size limits included, and gets a 400.
            // A peer that closed between or within requests, or a transport error, gets no answer.
            // The connection ends in every case.
            if (hec.category() == http::make_error_code(http::error::bad_target).category() &&
                hec != http::error::end_of_stream && hec != http::error::partial_message) {
                http::response<http::string_body> bad{http::status::bad_request, 11};
                bad.set(http::field::content_type, "text/plain");
                bad.set(http::field::connection, "close");
                bad.body() = "malformed request: " + hec.message() + "\n";
                bad.prepare_payload();
                co_await http::async_write(stream, bad, kAwait);
            }
            co_return;
        }

        const auto& req = parser.get();
        RecordedRequest rec;
        rec.method = std::string(req.method_string());
        rec.target = std::string(req.target());
        rec.path = pathOf(rec.target);
        for (const auto& f : req) rec.headers.push_back({std::string(f.name_string()), std::string(f.value())});
        rec.body = req.body();
        const unsigned version = req.version();
        const bool keepAlive = req.keep_alive();
        const bool headRequest = req.method() == http::verb::head;
        // Recorded before the answer goes out, so a test that has its response already finds the
        // request in requests(). waitForRequests likewise wakes before a scripted delay.
        impl->record(rec);

        // A handler runs right here and holds the thread while it blocks; with a single thread
        // every other connection waits too.
        const ScriptedResponse response = impl->responseFor(rec);
        const bool again = co_await respond(stream, response, version, keepAlive, headRequest);
        if (!again) co_return;
    }
}

asio::awaitable<void> servePlain(Impl* impl, tcp::socket socket) {
    co_await serveRequests(impl, socket);
    dropConnection(socket);
}

asio::awaitable<void> serveTls(Impl* impl, tcp::socket socket) {
    ssl::stream<tcp::socket> stream(std::move(socket), *impl->sslContext);
    // A client that rejects the certificate fails here: it counts in acceptedConnections() but
    // leaves no recorded request.
    auto [ec] = co_await stream.async_handshake(ssl::stream_base::server, kAwait);
    if (!ec) co_await serveRequests(impl, stream);
    dropConnection(stream);
}

asio::awaitable<void> acceptLoop(Impl* impl, tcp::acceptor acceptor) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(kAwait);
        if (ec) {
            // Only an aborted accept or a closed acceptor ends the loop. Other errors concern a
            // single attempt, so accepting goes on.
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            continue;
        }
        impl->accepted.fetch_add(1);
        beast::error_code ignored;
        // Small chunks leave at once instead of being gathered by TCP, which keeps scripted pauses
        // visible to the client.
        socket.set_option(tcp::no_delay(true), ignored);
        // A strand per connection keeps its steps from running at the same time on two threads.
        auto strand = asio::make_strand(*impl->ioc);
        // An exception that escapes a connection ends that connection alone.
        auto swallow = [](std::exception_ptr) {};
        if (impl->options.tls)
            asio::co_spawn(strand, serveTls(impl, std::move(socket)), swallow);
        else
            asio::co_spawn(strand, servePlain(impl, std::move(socket)), swallow);
    }
}

}  // namespace

HttpsTestServer::HttpsTestServer() : HttpsTestServer(Options{}) {}

// Certificates, listening socket and threads are set up in that order, so the server accepts
// connections once this returns. A failure in the set-up throws.
HttpsTestServer::HttpsTestServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    if (impl_->options.threads < 1) impl_->options.threads = 1;

    if (options.tls) {
        // The CA key exists only inside this block and is not written to disk; clients need just
        // the CA certificate.
        PkeyPtr caKey = makeKey();
        X509Ptr ca = makeCertificate(caKey.get(), "Corvane Test CA", nullptr, caKey.get());
        PkeyPtr leafKey = makeKey();
        X509Ptr leaf = makeCertificate(leafKey.get(), "127.0.0.1", ca.get(), caKey.get(), options.dnsNames);

        impl_->caPem = toPem(ca.get());
        impl_->dir = makePrivateDir();
        const fs::path caPath = impl_->dir / "ca.pem";
        writePemFile(caPath, impl_->caPem);
        impl_->caFile = caPath.string();

        impl_->sslContext = std::make_unique<ssl::context>(ssl::context::tls_server);
        // Leaves TLS 1.2 and newer.
        impl_->sslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                                       ssl::context::no_tlsv1_1);
        SSL_CTX* ctx = impl_->sslContext->native_handle();
        // The context takes its own references to certificate and key, so the smart pointers may
        // free theirs at the end of the block. The last call checks that the two belong together.
        if (SSL_CTX_use_certificate(ctx, leaf.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, leafKey.get()) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1)
            throwOpenSsl("loading the server certificate");
    }

    impl_->ioc = std::make_unique<asio::io_context>(impl_->options.threads);
    tcp::acceptor acceptor(*impl_->ioc);
    // Bound to loopback, so other machines cannot connect. With port 0 the system picks a free
    // one, read back below.
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), options.port);
    acceptor.open(endpoint.protocol());
    // Has to be set before bind; it lets a fixed port be bound again soon after an earlier server
    // on it closed.
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    // Listening starts before the threads do, so an early connection waits in the backlog instead
    // of being refused.
    acceptor.listen(asio::socket_base::max_listen_connections);
    impl_->port = acceptor.local_endpoint().port();

    impl_->work.emplace(impl_->ioc->get_executor());
    // The raw pointer stays valid because stop() joins the threads and destroys the io_context
    // before impl_ goes away.
    asio::co_spawn(*impl_->ioc, acceptLoop(impl_.get(), std::move(acceptor)), [](std::exception_ptr) {});
    for (int i = 0; i < impl_->options.threads; ++i)
        impl_->threads.emplace_back([ioc = impl_->ioc.get()] {
            // run() may be called again after an exception without a restart. It returns normally
            // once the context is stopped, which ends the thread.
            for (;;) {
                try {
                    ioc->run();
                    return;
                } catch (...) {
                    // A failing connection must not take the server down.
                }
            }
        });
}

HttpsTestServer::~HttpsTestServer() { stop(); }

// May be called repeatedly; a second caller waits on stopMu until the first is done. Must not be
// called from a handler, which runs on one of the threads joined here. Recorded requests stay
// readable afterwards.
void HttpsTestServer::stop() {
    std::lock_guard lock(impl_->stopMu);
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->work.reset();
    // Pending work is abandoned, not finished, so exchanges still in progress are cut off.
    impl_->ioc->stop();
    for (auto& t : impl_->threads) t.join();
    impl_->threads.clear();
    // Destroying the context frees every suspended connection and closes its socket.
    impl_->ioc.reset();
}

std::uint16_t HttpsTestServer::port() const { return impl_->port; }

std::string HttpsTestServer::baseUrl() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string HttpsTestServer::url(std::string_view target) const { return baseUrl() + std::string(target); }

bool HttpsTestServer::tls() const { return impl_->options.tls; }
// Empty without TLS. The file outlasts stop() and is removed when the server object is destroyed.
std::string HttpsTestServer::caFilePath() const { return impl_->caFile; }
std::string HttpsTestServer::caCertificatePem() const { return impl_->caPem; }

// A sequence of one, so the same response answers every matching request.
void HttpsTestServer::on(std::string method, std::string path, ScriptedResponse response) {
    onSequence(std::move(method), std::move(path), {std::move(response)});
}

// path is compared with the request's path after its query is cut off, so a key containing '?'
// would not match. An empty method matches any.
void HttpsTestServer::onSequence(std::string method, std::string path, std::vector<ScriptedResponse> responses) {
    Route r;
    r.method = std::move(method);
    r.key = std::move(path);
    r.responses = std::move(responses);
    impl_->setRoute(std::move(r));
}

// Compared with the raw target, query included and in the same order: "/a?x=1&y=2" does not match
// "/a?y=2&x=1".
void HttpsTestServer::onExactTarget(std::string method, std::string target, ScriptedResponse response) {
    Route r;
    r.method = std::move(method);
    r.key = std::move(target);
    r.exact = true;
    r.responses = {std::move(response)};
    impl_->setRoute(std::move(r));
}

void HttpsTestServer::onHandler(std::string method, std::string path, Handler handler) {
    Route r;
    r.method = std::move(method);
    r.key = std::move(path);
    r.handler = std::move(handler);
    impl_->setRoute(std::move(r));
}

// Requests then get the 404 answer. A response already picked is a copy and still goes out.
void HttpsTestServer::clearRoutes() {
    std::lock_guard lock(impl_->mu);
    impl_->routes.clear();
}

// Returns a copy, so the caller can go through it while further requests are recorded.
std::vector<RecordedRequest> HttpsTestServer::requests() const {
    std::lock_guard lock(impl_->mu);
    return impl_->recorded;
}

// "/a" finds requests for that path with any query, while "/a?x=1" finds only that exact target.
std::vector<RecordedRequest> HttpsTestServer::requestsFor(std::string_view pathOrTarget) const {
    std::lock_guard lock(impl_->mu);
    std::vector<RecordedRequest> out;
    for (const auto& r : impl_->recorded)
        if (r.path == pathOrTarget || r.target == pathOrTarget) out.push_back(r);
    return out;
}

std::size_t HttpsTestServer::requestCount() const {
    std::lock_guard lock(impl_->mu);
    return impl_->recorded.size();
}

// Counts from the last clearRequests(), so it returns true at once when n are already there, and
// false if the timeout passes first.
bool HttpsTestServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mu);
    return impl_->recordedCv.wait_for(lock, timeout, [&] { return impl_->recorded.size() >= n; });
}

// Leaves routes, their position in a sequence and the connection count as they are.
void HttpsTestServer::clearRequests() {
    std::lock_guard lock(impl_->mu);
    impl_->recorded.clear();
}

// Counts TCP connections since construction, not requests: three requests over one kept-alive
// connection add 1 here and 3 to requestCount().
std::size_t HttpsTestServer::acceptedConnections() const { return impl_->accepted.load(); }

}  // namespace corvane::testing
